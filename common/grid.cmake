# Record-list grids of the list windows, and colouring their cells over a
# range.
target_sources(mosvel_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/grid.h
  ${CMAKE_CURRENT_LIST_DIR}/grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_widget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gridmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/gridmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gridcells.h
  ${CMAKE_CURRENT_LIST_DIR}/gridcells.cpp
)
