# Tests of the hub's web and system services.
mosvel_add_test(NAME tst_lookups SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lookups.cpp LIBS mosvel_hub GUI)
mosvel_add_test(NAME tst_hubweb SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hubweb.cpp LIBS mosvel_hub GUI)
pkg_check_modules(HUBWEB_XCB REQUIRED IMPORTED_TARGET xcb)
mosvel_add_test(NAME tst_hubweb_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hubweb_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/suite_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/suite_support.h
  LIBS mosvel_common PkgConfig::HUBWEB_XCB E2E)
add_dependencies(tst_hubweb_e2e MosvelAssistant)
