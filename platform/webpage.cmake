# The page class the web look-ups read pages through (gumbo parses them).
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
add_library(mosvel_webpage STATIC ${CMAKE_CURRENT_LIST_DIR}/webpage.cpp ${CMAKE_CURRENT_LIST_DIR}/webpage.h
  ${CMAKE_CURRENT_LIST_DIR}/webpage_arena.cpp ${CMAKE_CURRENT_LIST_DIR}/webpage_arena.h)
target_include_directories(mosvel_webpage PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(mosvel_webpage PUBLIC mosvel_platform Qt6::Network PkgConfig::GUMBO)
