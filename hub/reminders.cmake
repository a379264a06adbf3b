# Reminders, sound-driven services, tray-menu services, backup and restore,
# the hourly chime and the settings window.
target_sources(mosvel_hub PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/reminders.cpp ${CMAKE_CURRENT_LIST_DIR}/reminders.h
  ${CMAKE_CURRENT_LIST_DIR}/nextcycle.cpp ${CMAKE_CURRENT_LIST_DIR}/nextcycle.h
  ${CMAKE_CURRENT_LIST_DIR}/reminderwindow.cpp ${CMAKE_CURRENT_LIST_DIR}/reminderwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/chime.cpp ${CMAKE_CURRENT_LIST_DIR}/chime.h
  ${CMAKE_CURRENT_LIST_DIR}/worklogreminder.cpp ${CMAKE_CURRENT_LIST_DIR}/worklogreminder.h
  ${CMAKE_CURRENT_LIST_DIR}/backup.cpp ${CMAKE_CURRENT_LIST_DIR}/backup.h
  ${CMAKE_CURRENT_LIST_DIR}/settingswindow.cpp ${CMAKE_CURRENT_LIST_DIR}/settingswindow.h
  ${CMAKE_CURRENT_LIST_DIR}/traymenuservices.cpp ${CMAKE_CURRENT_LIST_DIR}/traymenuservices.h
)
