# The hub's web and system services: look-up card, page-based weather, CPU
# temperature, update check, clock synchronisation, shutdown timer and the
# text replace tool.
target_sources(mosvel_hub PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/lookups.cpp ${CMAKE_CURRENT_LIST_DIR}/lookups.h
  ${CMAKE_CURRENT_LIST_DIR}/lookupcard.cpp ${CMAKE_CURRENT_LIST_DIR}/lookupcard.h
  ${CMAKE_CURRENT_LIST_DIR}/weather.cpp ${CMAKE_CURRENT_LIST_DIR}/weather.h
  ${CMAKE_CURRENT_LIST_DIR}/cputemp.cpp ${CMAKE_CURRENT_LIST_DIR}/cputemp.h
  ${CMAKE_CURRENT_LIST_DIR}/updatecheck.cpp ${CMAKE_CURRENT_LIST_DIR}/updatecheck.h
  ${CMAKE_CURRENT_LIST_DIR}/clocksync.cpp ${CMAKE_CURRENT_LIST_DIR}/clocksync.h
  ${CMAKE_CURRENT_LIST_DIR}/shutdown.cpp ${CMAKE_CURRENT_LIST_DIR}/shutdown.h
  ${CMAKE_CURRENT_LIST_DIR}/textreplace.cpp ${CMAKE_CURRENT_LIST_DIR}/textreplace.h
  ${CMAKE_CURRENT_LIST_DIR}/webservices.cpp ${CMAKE_CURRENT_LIST_DIR}/webservices.h
)
