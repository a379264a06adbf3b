mosvel_add_test(NAME tst_instancelock SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_instancelock.cpp LIBS mosvel_platform)
# Stands between the writers and the system's sync, rename and link calls;
# exported, so that the lazily loaded database engine's calls pass it too.
mosvel_add_test(NAME tst_filesync SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filesync.cpp LIBS mosvel_platform ${CMAKE_DL_LIBS})
set_target_properties(tst_filesync PROPERTIES ENABLE_EXPORTS ON)
