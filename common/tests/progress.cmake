mosvel_add_test(NAME tst_progress SOURCES tst_progress.cpp LIBS mosvel_common GUI)
