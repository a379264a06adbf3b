# Import and export: CSV files and workbooks.
target_sources(mosvel_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/csv.cpp ${CMAKE_CURRENT_LIST_DIR}/csv.h
)
