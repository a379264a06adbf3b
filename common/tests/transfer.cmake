mosvel_add_test(NAME tst_csv SOURCES tst_csv.cpp LIBS mosvel_common)
