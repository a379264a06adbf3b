# Window effects, text cutting and span replacing, the event pause and two
# database look-ups: the helper procedures the hub, the look-ups, the planner
# and the page-cut bench share.
target_sources(mosvel_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/hubhelpers.cpp ${CMAKE_CURRENT_LIST_DIR}/hubhelpers.h)
