# What the list benchmarks share: the bare read they compare with, peak memory.
add_library(mosvel_benchsupport STATIC ${CMAKE_CURRENT_LIST_DIR}/benchsupport.cpp ${CMAKE_CURRENT_LIST_DIR}/benchsupport.h)
# The bare reads call the engine directly.
target_link_libraries(mosvel_benchsupport PUBLIC mosvel_common PRIVATE PkgConfig::SQLCIPHER)
target_compile_definitions(mosvel_benchsupport PRIVATE SQLITE_HAS_CODEC=1)
