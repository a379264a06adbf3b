mosvel_add_bench(NAME bench_bounded SOURCES bench_bounded.cpp LIBS mosvel_projects mosvel_bookkeeping mosvel_webpage mosvel_lookup_ui mosvel_imaging mosvel_testing)
target_compile_definitions(bench_bounded PRIVATE BENCH_DATA_DIR="${CMAKE_SOURCE_DIR}/common/tests/data")

# The bench read a developer runs: pages read as the look-ups read them.
mosvel_add_test(NAME tst_bench_readpage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tst_readpage.cpp LIBS mosvel_platform)
target_compile_definitions(tst_bench_readpage PRIVATE BENCH_BOUNDED="$<TARGET_FILE:bench_bounded>")
add_dependencies(tst_bench_readpage bench_bounded)
