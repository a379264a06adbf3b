# Workbook files: .xlsx written with libxlsxwriter, read with our own small
# reader over minizip; old .xls read by our own record reader.
target_sources(mosvel_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/workbook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workbook.h
  ${CMAKE_CURRENT_LIST_DIR}/workbook_private.h
  ${CMAKE_CURRENT_LIST_DIR}/workbook_write.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workbook_xlsx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workbook_xls.cpp
)
# The writer is loaded at its first use (workbook_write.cpp): its header only.
target_include_directories(mosvel_platform PUBLIC ${XLSXWRITER_INCLUDE_DIRS})
target_link_libraries(mosvel_platform PUBLIC PkgConfig::MINIZIP)
