# The progress window of long list operations.
target_sources(mosvel_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/progress.h
  ${CMAKE_CURRENT_LIST_DIR}/progress.cpp
)
