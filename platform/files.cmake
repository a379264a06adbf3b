# Files: reading the user's files, what stands at a name, where a name leads.
target_sources(mosvel_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/files.cpp ${CMAKE_CURRENT_LIST_DIR}/files.h)
# The writers of whole files and the sweeper of what a kill leaves of them.
target_sources(mosvel_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/writers.cpp ${CMAKE_CURRENT_LIST_DIR}/writers.h)
# A program's run held by a lock file.
target_sources(mosvel_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/instancelock.cpp ${CMAKE_CURRENT_LIST_DIR}/instancelock.h)
