mosvel_add_test(NAME tst_webfetch SOURCES tst_webfetch.cpp LIBS mosvel_webnet)
