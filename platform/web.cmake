# Web pages and reachability (Qt Network).
target_sources(mosvel_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/webfetch.cpp ${CMAKE_CURRENT_LIST_DIR}/webfetch.h
  ${CMAKE_CURRENT_LIST_DIR}/pagedepth.cpp ${CMAKE_CURRENT_LIST_DIR}/pagedepth.h
)
find_package(ZLIB REQUIRED)
target_link_libraries(mosvel_platform PUBLIC Qt6::Network PRIVATE ZLIB::ZLIB)
