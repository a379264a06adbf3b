mosvel_add_test(NAME tst_pagecut SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pagecut.cpp LIBS mosvel_common)
