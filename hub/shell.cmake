# The hub's shell: start-up and exit, the docked main window with its cards,
# tool launching, the main-window timers, the tray icon and menu, docking,
# skins.
target_sources(mosvel_hub PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/hubstate.cpp ${CMAKE_CURRENT_LIST_DIR}/hubstate.h
  ${CMAKE_CURRENT_LIST_DIR}/beat.cpp ${CMAKE_CURRENT_LIST_DIR}/beat.h
  ${CMAKE_CURRENT_LIST_DIR}/docking.cpp ${CMAKE_CURRENT_LIST_DIR}/docking.h
  ${CMAKE_CURRENT_LIST_DIR}/imagebutton.cpp ${CMAKE_CURRENT_LIST_DIR}/imagebutton.h
  ${CMAKE_CURRENT_LIST_DIR}/lineslabel.cpp ${CMAKE_CURRENT_LIST_DIR}/lineslabel.h
  ${CMAKE_CURRENT_LIST_DIR}/skins.cpp ${CMAKE_CURRENT_LIST_DIR}/skins.h
)

# The program that draws the hub's pictures (run by scripts/gen-hub-skins.sh;
# its output is kept in resources/PIC, so normal builds do not need it).
add_executable(gen-hub-skins EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/scripts/gen-hub-skins.cpp)
set_target_properties(gen-hub-skins PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(gen-hub-skins PRIVATE Qt6::Gui)

target_sources(mosvel_hub PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cardlists.cpp ${CMAKE_CURRENT_LIST_DIR}/cardlists.h
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow.cpp ${CMAKE_CURRENT_LIST_DIR}/mainwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/popmenu.cpp ${CMAKE_CURRENT_LIST_DIR}/popmenu.h
  ${CMAKE_CURRENT_LIST_DIR}/tray.cpp ${CMAKE_CURRENT_LIST_DIR}/tray.h
  ${CMAKE_CURRENT_LIST_DIR}/stacking.cpp ${CMAKE_CURRENT_LIST_DIR}/stacking.h
  ${CMAKE_CURRENT_LIST_DIR}/toolstop.cpp ${CMAKE_CURRENT_LIST_DIR}/toolstop.h
)
if(TARGET DovettaButton)
  target_link_libraries(mosvel_hub PUBLIC DovettaButton)
endif()

mosvel_add_program(NAME MosvelAssistant SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp LIBS mosvel_hub DovettaButton)

# The pictures the window is designed with travel inside the program, so a
# missing PIC folder leaves every button its normal look.
set(hub_design_pictures MFBack.png Mosvel.png CLOSE1.gif Set.gif
    BIMG1.gif BIMG2.gif BIMG3.gif BIMG4.gif BIMG5.gif BIMG6.gif BIMG7.gif)
list(TRANSFORM hub_design_pictures PREPEND ${CMAKE_SOURCE_DIR}/resources/PIC/)
qt_add_resources(mosvel_hub "hub_design"
  PREFIX "/design"
  BASE ${CMAKE_SOURCE_DIR}/resources/PIC
  FILES ${hub_design_pictures})
