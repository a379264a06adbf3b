# Import and export: CSV files and workbooks, the column-mapping dialog, the
# sheet chooser and the grids' popup menu that exports them.
target_sources(mosvel_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/csv.cpp ${CMAKE_CURRENT_LIST_DIR}/csv.h
  ${CMAKE_CURRENT_LIST_DIR}/transfer.cpp ${CMAKE_CURRENT_LIST_DIR}/transfer.h
  ${CMAKE_CURRENT_LIST_DIR}/popmenu.cpp ${CMAKE_CURRENT_LIST_DIR}/popmenu.h
  ${CMAKE_CURRENT_LIST_DIR}/sheetchooser.cpp ${CMAKE_CURRENT_LIST_DIR}/sheetchooser.h
  ${CMAKE_CURRENT_LIST_DIR}/importmap.cpp ${CMAKE_CURRENT_LIST_DIR}/importmap.h
)
target_link_libraries(mosvel_common PUBLIC DovettaButton)
