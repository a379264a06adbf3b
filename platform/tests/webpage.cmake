mosvel_add_test(NAME tst_webpage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_webpage.cpp LIBS mosvel_webpage)
mosvel_add_test(NAME tst_pagedepth SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pagedepth.cpp LIBS mosvel_webpage)
