# The imaging batch against libvips (its C API, when libvips-dev is there)
# and ImageMagick's convert on the same photos.
mosvel_add_bench(NAME bench_imaging SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_imaging.cpp LIBS mosvel_imaging)
pkg_check_modules(VIPS IMPORTED_TARGET vips)
if(VIPS_FOUND)
  target_sources(bench_imaging PRIVATE ${CMAKE_CURRENT_LIST_DIR}/bench_imaging_vips.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/bench_imaging_vips.h)
  target_link_libraries(bench_imaging PRIVATE PkgConfig::VIPS)
  target_compile_definitions(bench_imaging PRIVATE MOSVEL_BENCH_LIBVIPS=1)
else()
  message(STATUS "bench_imaging: libvips not found, its libvips side is left out")
endif()
