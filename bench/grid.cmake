mosvel_add_bench(NAME bench_grid SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_grid.cpp LIBS mosvel_common mosvel_testing mosvel_benchsupport)
