mosvel_add_bench(NAME bench_bounded SOURCES bench_bounded.cpp LIBS mosvel_projects mosvel_bookkeeping mosvel_webpage mosvel_imaging mosvel_testing)
target_compile_definitions(bench_bounded PRIVATE BENCH_DATA_DIR="${CMAKE_SOURCE_DIR}/common/tests/data")
