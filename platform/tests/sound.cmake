mosvel_add_test(NAME tst_sound SOURCES tst_sound.cpp LIBS mosvel_platform)
target_compile_definitions(tst_sound PRIVATE WAV_DIR="${CMAKE_SOURCE_DIR}/resources/wav")
mosvel_add_test(NAME tst_dbcopy SOURCES tst_dbcopy.cpp LIBS mosvel_platform)
target_compile_definitions(tst_dbcopy PRIVATE SQLITE_HAS_CODEC=1)
