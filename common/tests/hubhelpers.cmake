mosvel_add_test(NAME tst_hubhelpers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hubhelpers.cpp LIBS mosvel_common GUI)
