# Tests of the hub's shell.
mosvel_add_test(NAME tst_hubstate SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hubstate.cpp LIBS mosvel_hub)
mosvel_add_test(NAME tst_hubhelpers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hubhelpers.cpp LIBS mosvel_hub GUI)
mosvel_add_test(NAME tst_docking SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_docking.cpp LIBS mosvel_hub)
