# Reminders, sound-driven services, tray-menu services, backup and restore,
# the hourly chime and the settings window.
target_sources(mosvel_hub PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/reminders.cpp ${CMAKE_CURRENT_LIST_DIR}/reminders.h
  ${CMAKE_CURRENT_LIST_DIR}/nextcycle.cpp ${CMAKE_CURRENT_LIST_DIR}/nextcycle.h
  ${CMAKE_CURRENT_LIST_DIR}/reminderwindow.cpp ${CMAKE_CURRENT_LIST_DIR}/reminderwindow.h
)
