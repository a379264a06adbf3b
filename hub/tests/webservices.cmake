# Tests of the hub's web and system services.
mosvel_add_test(NAME tst_lookups SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lookups.cpp LIBS mosvel_hub GUI)
mosvel_add_test(NAME tst_hubweb SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hubweb.cpp LIBS mosvel_hub GUI)
mosvel_add_test(NAME tst_hubweb_e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hubweb_e2e.cpp LIBS mosvel_common E2E)
add_dependencies(tst_hubweb_e2e MosvelAssistant)
