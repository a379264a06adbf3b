# The long form of the hard-stop test (scripts/hardstop): a 30,000-row import
# among record saves, a backup and a restore, killed many times over.
mosvel_add_bench(NAME bench_hardstop SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_hardstop.cpp LIBS mosvel_hardstop)
target_compile_definitions(bench_hardstop PRIVATE HARDSTOP_HELPER="$<TARGET_FILE:mosvel-hardstop-helper>")
add_dependencies(bench_hardstop mosvel-hardstop-helper)
