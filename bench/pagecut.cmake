# The page cuts of the hub and the look-ups on a page at the download cap.
mosvel_add_bench(NAME bench_pagecut SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_pagecut.cpp LIBS mosvel_lookup_logic mosvel_hub mosvel_benchsupport)
