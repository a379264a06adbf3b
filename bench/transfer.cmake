mosvel_add_bench(NAME bench_import SOURCES bench_import.cpp LIBS mosvel_testing)
