# CPU temperature, clock setting and power-off; the resident window set-up.
target_sources(mosvel_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/thermal.cpp ${CMAKE_CURRENT_LIST_DIR}/thermal.h
  ${CMAKE_CURRENT_LIST_DIR}/sysactions.cpp ${CMAKE_CURRENT_LIST_DIR}/sysactions.h
  ${CMAKE_CURRENT_LIST_DIR}/residentwindow.cpp ${CMAKE_CURRENT_LIST_DIR}/residentwindow.h
)
target_link_libraries(mosvel_platform PUBLIC Qt6::DBus)
# The font configuration read ahead at a resident program's start.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(mosvel_platform PRIVATE PkgConfig::FONTCONFIG)
