# The hub's sound device (Qt Multimedia) and the database file copy.
target_sources(mosvel_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sound.cpp ${CMAKE_CURRENT_LIST_DIR}/sound.h
  ${CMAKE_CURRENT_LIST_DIR}/dbcopy.cpp ${CMAKE_CURRENT_LIST_DIR}/dbcopy.h
)
target_link_libraries(mosvel_platform PUBLIC Qt6::Multimedia)
