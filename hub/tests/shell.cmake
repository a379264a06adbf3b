# Tests of the hub's shell.
mosvel_add_test(NAME tst_hubstate SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hubstate.cpp LIBS mosvel_hub)
mosvel_add_test(NAME tst_beat SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_beat.cpp LIBS mosvel_hub)
mosvel_add_test(NAME tst_docking SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_docking.cpp LIBS mosvel_hub)
mosvel_add_test(NAME tst_cardlists SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cardlists.cpp LIBS mosvel_hub GUI)

# A stand-in tool that records its arguments (copied under a tool's name).
add_executable(mosvel-toolprobe ${CMAKE_CURRENT_LIST_DIR}/tst_shell_toolprobe.cpp)
set_target_properties(mosvel-toolprobe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(mosvel-toolprobe PRIVATE Qt6::Core)

mosvel_add_test(NAME tst_shell_mainwindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shell_mainwindow.cpp LIBS mosvel_hub GUI PRIVATE_PIDS)
target_compile_definitions(tst_shell_mainwindow PRIVATE TOOLPROBE_PATH="${CMAKE_BINARY_DIR}/tests/mosvel-toolprobe")
add_dependencies(tst_shell_mainwindow mosvel-toolprobe)

mosvel_add_test(NAME tst_shell_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shell_e2e.cpp LIBS mosvel_common E2E)
target_compile_definitions(tst_shell_e2e PRIVATE TOOLPROBE_PATH="${CMAKE_BINARY_DIR}/tests/mosvel-toolprobe")
add_dependencies(tst_shell_e2e mosvel-toolprobe MosvelAssistant)

mosvel_add_test(NAME tst_stacking_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_stacking_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/suite_support.cpp
  LIBS mosvel_common E2E)
add_dependencies(tst_stacking_e2e MosvelAssistant mosvel-probe)
target_compile_definitions(tst_stacking_e2e PRIVATE PROBE_PATH="${CMAKE_BINARY_DIR}/tests/mosvel-probe")

mosvel_add_test(NAME tst_toolplacement_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_toolplacement_e2e.cpp LIBS mosvel_common E2E TIMEOUT 300)
add_dependencies(tst_toolplacement_e2e MosvelAssistant MosvelWorklog MosvelTimer MosvelContacts MosvelNotes
                 MosvelProjects MosvelImaging MosvelSnapshot MosvelLookup MosvelRename)

mosvel_add_test(NAME tst_windowplacement_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_windowplacement_e2e.cpp LIBS mosvel_common E2E TIMEOUT 1200)
add_dependencies(tst_windowplacement_e2e MosvelAssistant MosvelTimer MosvelProjects MosvelImaging MosvelFinance
  MosvelLookup MosvelRename MosvelWorklog MosvelContacts MosvelNotes)

# Every window on a small and a large screen under openbox, beside the card.
pkg_check_modules(PLACEMENT_XCB REQUIRED IMPORTED_TARGET xcb)
mosvel_add_test(NAME tst_placement_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_placement_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/suite_support.cpp
  LIBS mosvel_hub PkgConfig::PLACEMENT_XCB E2E TIMEOUT 900)
add_dependencies(tst_placement_e2e MosvelAssistant MosvelTimer MosvelLookup MosvelFinance MosvelWorklog)

# The card on monitors of different scale, a primary that is not the first, and a hole between monitors.
mosvel_add_test(NAME tst_cardmonitors_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cardmonitors_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/suite_support.cpp
  LIBS mosvel_common PkgConfig::PLACEMENT_XCB E2E TIMEOUT 300)
add_dependencies(tst_cardmonitors_e2e MosvelAssistant MosvelSnapshot)

# Every tool beside a stand-in hub, with a data folder where its lock cannot be made.
mosvel_add_test(NAME tst_toolstart_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_toolstart_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/suite_support.cpp
  LIBS mosvel_common E2E TIMEOUT 300)
target_compile_definitions(tst_toolstart_e2e PRIVATE PROBE_PATH="${CMAKE_BINARY_DIR}/tests/mosvel-probe")
add_dependencies(tst_toolstart_e2e mosvel-probe MosvelWorklog MosvelTimer MosvelContacts MosvelNotes
                 MosvelProjects MosvelImaging MosvelSnapshot MosvelLookup MosvelRename)

# The notification area restarts under a running hub: the icon comes back with its menu.
mosvel_add_test(NAME tst_trayrestart_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_trayrestart_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/suite_support.cpp
  LIBS mosvel_common PkgConfig::PLACEMENT_XCB E2E TIMEOUT 300)
add_dependencies(tst_trayrestart_e2e MosvelAssistant)
