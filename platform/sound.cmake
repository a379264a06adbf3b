# The hub's sound device and the database file copy. The multimedia device
# is a module beside the programs, loaded at the first sound, so Qt
# Multimedia is not loaded with every start of the hub.
target_sources(mosvel_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sound.cpp ${CMAKE_CURRENT_LIST_DIR}/sound.h
  ${CMAKE_CURRENT_LIST_DIR}/dbcopy.cpp ${CMAKE_CURRENT_LIST_DIR}/dbcopy.h
)
add_library(mosvel_sound MODULE ${CMAKE_CURRENT_LIST_DIR}/mediasound.cpp)
target_include_directories(mosvel_sound PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(mosvel_sound PRIVATE Qt6::Core Qt6::Multimedia)
target_compile_definitions(mosvel_platform PRIVATE MOSVEL_SOUND_MODULE="$<TARGET_FILE_NAME:mosvel_sound>")
add_dependencies(mosvel_platform mosvel_sound)
