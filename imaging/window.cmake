# The imaging window and the program.
find_package(Qt6 REQUIRED COMPONENTS Concurrent)
add_library(mosvel_imaging_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow.cpp ${CMAKE_CURRENT_LIST_DIR}/mainwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/listpage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settingspage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/watermarkpage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/previewpane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capturepage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/helppage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/batchrun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settingsvalues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overwrite.cpp ${CMAKE_CURRENT_LIST_DIR}/overwrite.h
)
target_link_libraries(mosvel_imaging_ui PUBLIC mosvel_imaging Qt6::Concurrent)
mosvel_add_program(NAME MosvelImaging SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS mosvel_imaging_ui)
