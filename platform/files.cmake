# Files: renaming without replacing what stands at the new path.
target_sources(mosvel_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/files.cpp ${CMAKE_CURRENT_LIST_DIR}/files.h)
# A program's run held by a lock file.
target_sources(mosvel_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/instancelock.cpp ${CMAKE_CURRENT_LIST_DIR}/instancelock.h)
