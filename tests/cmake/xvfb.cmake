# A virtual X server for the X11 tests. The display number is chosen when
# ctest starts (the first one from :90 with neither a socket in /tmp/.X11-unix
# nor a lock file), the fixture tests start and stop Xvfb on it, and every
# test whose name starts with "X11" (the X11 suites of hv_graphics_tests,
# hv_plot_tests and hv_shell_tests), and every end-to-end case under e2e/x11/,
# gets the fixture, DISPLAY and XAUTHORITY. The tests share one server and one
# pointer, so they run one at a time.
set(HV_XVFB_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/cmake/xvfb.sh)
set(HV_XVFB_STATE ${CMAKE_CURRENT_BINARY_DIR}/xvfb)
set(HV_XVFB_TESTS_REGEX "^X11")

find_library(HV_XTST_LIB Xtst REQUIRED)
foreach(_prog hv_graphics_tests hv_plot_tests)
  if(TARGET ${_prog})
    target_link_libraries(${_prog} PRIVATE ${HV_XTST_LIB} ${X11_X11_LIB} Threads::Threads)
    target_include_directories(${_prog} PRIVATE ${X11_INCLUDE_DIR})
  endif()
endforeach()

file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/xvfb_tests.cmake "
set(_n 90)
while(_n LESS 400)
  if(NOT EXISTS /tmp/.X11-unix/X\${_n} AND NOT EXISTS /tmp/.X\${_n}-lock)
    break()
  endif()
  math(EXPR _n \"\${_n} + 1\")
endwhile()
add_test(xvfb/start /bin/sh ${HV_XVFB_SCRIPT} start \${_n} ${HV_XVFB_STATE})
set_tests_properties(xvfb/start PROPERTIES FIXTURES_SETUP xvfb TIMEOUT 30)
add_test(xvfb/stop /bin/sh ${HV_XVFB_SCRIPT} stop \${_n} ${HV_XVFB_STATE})
set_tests_properties(xvfb/stop PROPERTIES FIXTURES_CLEANUP xvfb TIMEOUT 30)
foreach(_t IN LISTS hv_graphics_tests_TESTS hv_plot_tests_TESTS hv_shell_tests_TESTS)
  if(_t MATCHES \"${HV_XVFB_TESTS_REGEX}\")
    set_tests_properties(\"\${_t}\" PROPERTIES FIXTURES_REQUIRED xvfb RESOURCE_LOCK xvfb
      ENVIRONMENT_MODIFICATION \"DISPLAY=set::\${_n};XAUTHORITY=set:${HV_XVFB_STATE}.auth;HV_XVFB_SCRIPT=set:${HV_XVFB_SCRIPT}\")
  endif()
endforeach()
")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/xvfb_tests.cmake)

# The end-to-end cases are defined after the include files run, so they get
# the fixture here and read the display from the state the fixture leaves
# (run_case.py: HV_XVFB_STATE).
foreach(_t IN LISTS HV_E2E_X11_TESTS)
  set_property(TEST ${_t} APPEND PROPERTY ENVIRONMENT "HV_XVFB_STATE=${HV_XVFB_STATE}")
  set_tests_properties(${_t} PROPERTIES FIXTURES_REQUIRED xvfb RESOURCE_LOCK xvfb)
endforeach()
