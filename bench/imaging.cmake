# The imaging batch against ImageMagick's convert on the same photos.
find_package(Qt6 REQUIRED COMPONENTS Concurrent)
mosvel_add_bench(NAME bench_imaging SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_imaging.cpp LIBS mosvel_imaging Qt6::Concurrent)
