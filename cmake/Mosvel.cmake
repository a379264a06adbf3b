# mosvel_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [GUI] [E2E] [PRIVATE_PIDS] [UNPRIVILEGED])
#   Logic tests run as they are; GUI tests on the offscreen platform;
#   E2E tests start real programs on the X display that scripts/test provides.
#   PRIVATE_PIDS runs the test in a process view of its own, where programs
#   that other sessions of the same user run cannot be seen.
#   UNPRIVILEGED runs it as an ordinary user even when the run is the
#   superuser's (tests that need folder modes to bind).
#   Either is skipped when the namespace cannot be made, and fails under
#   scripts/test (testing/isolate).
function(mosvel_add_test)
  cmake_parse_arguments(T "GUI;E2E;PRIVATE_PIDS;UNPRIVILEGED" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  # Tests may link the libraries of several programs (cmake/ProgramLinks.cmake).
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests MOSVEL_TEST TRUE)
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test mosvel_testing ${T_LIBS})
  if(T_PRIVATE_PIDS)
    add_test(NAME ${T_NAME} COMMAND ${CMAKE_SOURCE_DIR}/testing/isolate pids $<TARGET_FILE:${T_NAME}>)
  elseif(T_UNPRIVILEGED)
    add_test(NAME ${T_NAME} COMMAND ${CMAKE_SOURCE_DIR}/testing/isolate user $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE 77)
  set(env "MOSVEL_PROGRAM_DIR=${MOSVEL_BIN_DIR}" "QT_LOGGING_RULES=qt.qpa.*=false")
  if(T_E2E)
    # Without a display Qt falls back to offscreen, so the test itself can
    # say what is missing (testing/e2e.h) instead of aborting.
    list(APPEND env "QT_QPA_PLATFORM=xcb\\;offscreen")
    set_tests_properties(${T_NAME} PROPERTIES LABELS e2e RUN_SERIAL TRUE)
  elseif(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
    set_tests_properties(${T_NAME} PROPERTIES LABELS gui)
  else()
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
    set_tests_properties(${T_NAME} PROPERTIES LABELS logic)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(MOSVEL_SANITIZE)
    # Checked code runs two to three times slower.
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  # Qt Test's own watchdog (five minutes, counted over the whole program in
  # this Qt) follows the test's time limit instead of cutting it short.
  math(EXPR qtest_timeout "${T_TIMEOUT} * 1000")
  list(APPEND env "QTEST_FUNCTION_TIMEOUT=${qtest_timeout}")
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
endfunction()

# mosvel_add_program(NAME <exe> SOURCES <files...> LIBS <targets...>)
#   Each program is also listed for the target `programs` (CMakeLists.txt).
function(mosvel_add_program)
  cmake_parse_arguments(P "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${P_NAME} ${P_SOURCES})
  target_link_libraries(${P_NAME} PRIVATE ${P_LIBS})
  set_property(GLOBAL APPEND PROPERTY MOSVEL_PROGRAMS ${P_NAME})
endfunction()

# mosvel_add_bench(NAME <name> SOURCES <files...> LIBS <targets...>)
function(mosvel_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS})
endfunction()
