mosvel_add_test(NAME tst_imaging_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_window.cpp LIBS mosvel_imaging_ui GUI)
mosvel_add_test(NAME tst_imaging_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_imaging_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/traystart.h
                LIBS mosvel_imaging_ui mosvel_hub E2E)
add_dependencies(tst_imaging_e2e MosvelImaging MosvelAssistant)
