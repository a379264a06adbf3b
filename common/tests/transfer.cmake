mosvel_add_test(NAME tst_csv SOURCES tst_csv.cpp LIBS mosvel_common)
mosvel_add_test(NAME tst_transfer SOURCES tst_transfer.cpp LIBS mosvel_common PkgConfig::XLSXWRITER GUI)
target_compile_definitions(tst_transfer PRIVATE TRANSFER_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
# What imports leave in the program, each case in a process of its own.
mosvel_add_test(NAME tst_importmemory SOURCES tst_importmemory.cpp LIBS mosvel_common GUI)
