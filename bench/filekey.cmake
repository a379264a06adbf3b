# The file key derivation's processor time beside the crypto library's own.
mosvel_add_bench(NAME bench_filekey SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_filekey.cpp LIBS mosvel_platform PkgConfig::LIBCRYPTO)
