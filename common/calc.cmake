# The calculator's expression evaluator and the income tax (the hub's
# calculator card and the bookkeeping calculator).
target_sources(mosvel_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/evaluator.cpp ${CMAKE_CURRENT_LIST_DIR}/evaluator.h
  ${CMAKE_CURRENT_LIST_DIR}/incometax.cpp ${CMAKE_CURRENT_LIST_DIR}/incometax.h)
