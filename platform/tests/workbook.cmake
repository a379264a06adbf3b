mosvel_add_test(NAME tst_workbook SOURCES tst_workbook.cpp LIBS mosvel_platform)
target_compile_definitions(tst_workbook PRIVATE TRANSFER_DATA_DIR="${CMAKE_SOURCE_DIR}/common/tests/data")
