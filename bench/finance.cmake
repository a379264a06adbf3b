# Bookkeeping over a book of 100,000 records.
if(EXISTS ${CMAKE_SOURCE_DIR}/bookkeeping/CMakeLists.txt)
  mosvel_add_bench(NAME bench_finance SOURCES bench_finance.cpp LIBS mosvel_bookkeeping_ui mosvel_testing mosvel_benchsupport)
endif()
