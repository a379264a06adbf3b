mosvel_add_test(NAME tst_numbertext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_numbertext.cpp LIBS mosvel_common)
