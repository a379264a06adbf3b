mosvel_add_test(NAME tst_pinyin SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pinyin.cpp LIBS mosvel_common)
target_compile_definitions(tst_pinyin PRIVATE
  PINYIN_SAMPLE_FILE="${CMAKE_CURRENT_LIST_DIR}/data/pinyin-level2-sample.txt")
