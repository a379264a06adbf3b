# Picture files read ahead and by the format their names say (the hub's
# skins, buttons and icons), and windows shaped by a picture's key colour.
target_sources(mosvel_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pictures.cpp ${CMAKE_CURRENT_LIST_DIR}/pictures.h)
