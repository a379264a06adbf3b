mosvel_add_test(NAME tst_nextcycle SOURCES tst_nextcycle.cpp LIBS mosvel_hub)
mosvel_add_test(NAME tst_reminders SOURCES tst_reminders.cpp LIBS mosvel_hub GUI)
target_compile_definitions(tst_reminders PRIVATE PROBE_PATH="${CMAKE_BINARY_DIR}/tests/mosvel-probe")
add_dependencies(tst_reminders mosvel-probe)
