# Record-list grids of the list windows.
target_sources(mosvel_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/grid.h
  ${CMAKE_CURRENT_LIST_DIR}/grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_widget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gridmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/gridmodel.cpp
)
