# Cutting a page's text: the text and tag helpers the hub's and the look-up
# program's page cuts and the page-cut bench share.
target_sources(mosvel_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pagecut.cpp ${CMAKE_CURRENT_LIST_DIR}/pagecut.h)
