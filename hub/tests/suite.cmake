# The suite end to end: the real hub and its tools under X. The tools' folders
# are added after the hub's, so their targets are named here before they exist.
if(TARGET MosvelAssistant AND EXISTS ${CMAKE_SOURCE_DIR}/timers/CMakeLists.txt
   AND EXISTS ${CMAKE_SOURCE_DIR}/contacts/CMakeLists.txt AND EXISTS ${CMAKE_SOURCE_DIR}/notes/CMakeLists.txt)
  pkg_check_modules(SUITE_XCB REQUIRED IMPORTED_TARGET xcb)
  mosvel_add_test(NAME tst_suite_e2e
    SOURCES tst_suite_e2e.cpp suite_support.cpp suite_support.h
    LIBS mosvel_timers_windows mosvel_contacts_ui mosvel_notes_ui PkgConfig::SUITE_XCB
    E2E TIMEOUT 600)
  add_dependencies(tst_suite_e2e MosvelAssistant MosvelTimer MosvelContacts MosvelNotes)
endif()
