mosvel_add_bench(NAME bench_pinyin SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_pinyin.cpp LIBS mosvel_common mosvel_benchsupport)
