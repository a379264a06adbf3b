mosvel_add_test(NAME tst_workdates SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_workdates.cpp LIBS mosvel_common)
