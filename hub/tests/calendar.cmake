# Tests of the lunar calendar, day notes, month window and calculator.
set(MOSVEL_CALENDAR_TEST_DATA ${CMAKE_CURRENT_LIST_DIR}/data)

mosvel_add_test(NAME tst_lunar SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lunar.cpp LIBS mosvel_hub)
target_compile_definitions(tst_lunar PRIVATE MOSVEL_CALENDAR_TEST_DATA="${MOSVEL_CALENDAR_TEST_DATA}")

mosvel_add_test(NAME tst_calculator SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_calculator.cpp LIBS mosvel_hub GUI)

mosvel_add_test(NAME tst_calendarcard SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_calendarcard.cpp LIBS mosvel_hub GUI)

mosvel_add_test(NAME tst_monthcalendar SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_monthcalendar.cpp LIBS mosvel_hub GUI)

mosvel_add_test(NAME tst_calendarnotes SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_calendarnotes.cpp LIBS mosvel_hub GUI)

mosvel_add_test(NAME tst_lineslabel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lineslabel.cpp LIBS mosvel_hub GUI)
