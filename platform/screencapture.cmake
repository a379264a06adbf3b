# Screen grabbing and window-system queries for the capture programs.
pkg_check_modules(XCB_CAPTURE REQUIRED IMPORTED_TARGET xcb xcb-xfixes xcb-randr)
target_sources(mosvel_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/screencapture.cpp ${CMAKE_CURRENT_LIST_DIR}/screencapture.h
)
target_link_libraries(mosvel_platform PUBLIC PkgConfig::XCB_CAPTURE)
