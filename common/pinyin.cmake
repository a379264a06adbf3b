# Pinyin initials: level-1 code ranges and the generated level-2 letter table.
target_sources(mosvel_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pinyin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pinyin.h
  ${CMAKE_CURRENT_LIST_DIR}/pinyin_table.inc)
