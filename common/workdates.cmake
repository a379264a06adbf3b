# Week, month and day bounds of a date (the work log's and the timers' lists).
target_sources(mosvel_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/workdates.cpp ${CMAKE_CURRENT_LIST_DIR}/workdates.h)
