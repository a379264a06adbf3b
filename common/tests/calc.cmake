mosvel_add_test(NAME tst_evaluator SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_evaluator.cpp LIBS mosvel_common)
