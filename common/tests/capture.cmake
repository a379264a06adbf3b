mosvel_add_test(NAME tst_capture_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_capture_e2e.cpp LIBS mosvel_capture E2E)
mosvel_add_test(NAME tst_capture SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_capture.cpp LIBS mosvel_capture)
