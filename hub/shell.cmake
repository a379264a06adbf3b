# The hub's shell: start-up and exit, the docked main window with its cards,
# tool launching, the main-window timers, the tray icon and menu, docking,
# skins and the about window.
target_sources(mosvel_hub PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/hubstate.cpp ${CMAKE_CURRENT_LIST_DIR}/hubstate.h
  ${CMAKE_CURRENT_LIST_DIR}/hubhelpers.cpp ${CMAKE_CURRENT_LIST_DIR}/hubhelpers.h
  ${CMAKE_CURRENT_LIST_DIR}/docking.cpp ${CMAKE_CURRENT_LIST_DIR}/docking.h
  ${CMAKE_CURRENT_LIST_DIR}/imagebutton.cpp ${CMAKE_CURRENT_LIST_DIR}/imagebutton.h
  ${CMAKE_CURRENT_LIST_DIR}/skins.cpp ${CMAKE_CURRENT_LIST_DIR}/skins.h
)
