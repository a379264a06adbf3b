# The hub's lunar calendar (conversion, festivals, calendar card, month
# window, day notes) and its calculator card.
target_sources(mosvel_hub PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/lunar.cpp ${CMAKE_CURRENT_LIST_DIR}/lunar.h
  ${CMAKE_CURRENT_LIST_DIR}/lunar_table.inc
  ${CMAKE_CURRENT_LIST_DIR}/festival.cpp ${CMAKE_CURRENT_LIST_DIR}/festival.h
  ${CMAKE_CURRENT_LIST_DIR}/daynote.cpp ${CMAKE_CURRENT_LIST_DIR}/daynote.h
  ${CMAKE_CURRENT_LIST_DIR}/daynoteeditor.cpp ${CMAKE_CURRENT_LIST_DIR}/daynoteeditor.h
  ${CMAKE_CURRENT_LIST_DIR}/calendarcardrows.cpp ${CMAKE_CURRENT_LIST_DIR}/calendarcardrows.h
  ${CMAKE_CURRENT_LIST_DIR}/calendarcard.cpp ${CMAKE_CURRENT_LIST_DIR}/calendarcard.h
  ${CMAKE_CURRENT_LIST_DIR}/monthcalendarmodel.cpp ${CMAKE_CURRENT_LIST_DIR}/monthcalendarmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/monthcalendar.cpp ${CMAKE_CURRENT_LIST_DIR}/monthcalendar.h
  ${CMAKE_CURRENT_LIST_DIR}/calculatorkey.cpp ${CMAKE_CURRENT_LIST_DIR}/calculatorkey.h
  ${CMAKE_CURRENT_LIST_DIR}/calculator.cpp ${CMAKE_CURRENT_LIST_DIR}/calculator.h
)

# The keypad and the note editor use the suite's skinned button where the
# button library is part of the build.
if(TARGET DovettaButton)
  target_link_libraries(mosvel_hub PUBLIC DovettaButton)
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/calculatorkey.cpp
               APPEND PROPERTY COMPILE_DEFINITIONS MOSVEL_HAVE_ZBUTTON=1)
endif()
