# Web pages and reachability. The network side (Qt Network and the libraries
# under it) is a module beside the programs, loaded at the first fetch
# (webfetch.cpp); programs that read replies themselves link mosvel_webnet.
set(MOSVEL_WEB_TEXT
  ${CMAKE_CURRENT_LIST_DIR}/webtext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pagedepth.cpp ${CMAKE_CURRENT_LIST_DIR}/pagedepth.h)
target_sources(mosvel_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/webfetch.cpp ${CMAKE_CURRENT_LIST_DIR}/webfetch.h
  ${CMAKE_CURRENT_LIST_DIR}/webaccess.h ${MOSVEL_WEB_TEXT}
)
find_package(ZLIB REQUIRED)

add_library(mosvel_webnet STATIC ${CMAKE_CURRENT_LIST_DIR}/webnet.cpp)
target_include_directories(mosvel_webnet PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(mosvel_webnet PUBLIC mosvel_platform Qt6::Network PRIVATE ZLIB::ZLIB)

# The module holds its own copy of the page text functions it uses, so it
# needs nothing of the program that loads it.
add_library(mosvel_web MODULE ${CMAKE_CURRENT_LIST_DIR}/webmodule.cpp ${CMAKE_CURRENT_LIST_DIR}/webnet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/offthread.cpp ${MOSVEL_WEB_TEXT})
target_include_directories(mosvel_web PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(mosvel_web PRIVATE Qt6::Core Qt6::Network ZLIB::ZLIB)
target_compile_definitions(mosvel_platform PRIVATE MOSVEL_WEB_MODULE="$<TARGET_FILE_NAME:mosvel_web>")
add_dependencies(mosvel_platform mosvel_web)
