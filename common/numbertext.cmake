# Reading numbers out of typed texts and writing them back.
target_sources(mosvel_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/numbertext.cpp ${CMAKE_CURRENT_LIST_DIR}/numbertext.h)
