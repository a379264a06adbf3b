# Screen capture for both capture programs (imaging and snapshot): the
# captures, the area frame, the column of capture controls, and the JPEG and
# BMP writers the captures and the picture batch save with. A library of its
# own, so that only the programs that capture or write pictures link the
# screen grabbing and libjpeg.
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
add_library(mosvel_capture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/capture.cpp ${CMAKE_CURRENT_LIST_DIR}/capture.h
  ${CMAKE_CURRENT_LIST_DIR}/captureframe.cpp ${CMAKE_CURRENT_LIST_DIR}/captureframe.h
  ${CMAKE_CURRENT_LIST_DIR}/capturewait.cpp ${CMAKE_CURRENT_LIST_DIR}/capturewait.h
  ${CMAKE_CURRENT_LIST_DIR}/capturepanel.cpp ${CMAKE_CURRENT_LIST_DIR}/capturepanel.h
  ${CMAKE_CURRENT_LIST_DIR}/dib.cpp ${CMAKE_CURRENT_LIST_DIR}/dib.h
)
target_link_libraries(mosvel_capture PUBLIC mosvel_common Qt6::Widgets PkgConfig::LIBJPEG)
