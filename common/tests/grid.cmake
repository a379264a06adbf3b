mosvel_add_test(NAME tst_grid_logic SOURCES tst_grid_logic.cpp LIBS mosvel_common)
mosvel_add_test(NAME tst_grid SOURCES tst_grid.cpp LIBS mosvel_common GUI)
mosvel_add_test(NAME tst_gridcells SOURCES tst_gridcells.cpp LIBS mosvel_common GUI)
