# The about window of the hub and the tools, with the picture it falls back
# on when the program folder has no PIC/About.gif.
target_sources(mosvel_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/about.cpp ${CMAKE_CURRENT_LIST_DIR}/about.h)
qt_add_resources(mosvel_common "about_design"
  PREFIX "/design"
  BASE ${CMAKE_SOURCE_DIR}/resources/PIC
  FILES ${CMAKE_SOURCE_DIR}/resources/PIC/About.gif)
