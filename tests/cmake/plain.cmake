# The program once more, without the sanitizers, for the tests that run it
# under a memory limit: the sanitizers' allocator ends the process on a failed
# allocation where the program's own would throw, and their shadow memory does
# not fit under an address-space limit at all. In a build without sanitizers
# the program under test is the plain one already.
if(HV_SANITIZE)
  file(GLOB_RECURSE hv_plain_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
  add_executable(hv_plain ${hv_plain_srcs} ${HV_HELP_SRC})
  target_include_directories(hv_plain PRIVATE ${CMAKE_SOURCE_DIR}/src)
  # Replaces the sanitizer options every other target inherits.
  set_property(TARGET hv_plain PROPERTY COMPILE_OPTIONS -Wall -Wextra -Wpedantic -Wshadow)
  set_property(TARGET hv_plain PROPERTY LINK_OPTIONS "")
  target_compile_definitions(hv_plain PRIVATE "HV_BUILD_STAMP=\"${HV_BUILD_STAMP}\"")
  target_include_directories(hv_plain PRIVATE ${XYLIB_INCLUDE_DIR})
  target_link_libraries(hv_plain PRIVATE ${X11_X11_LIB} ${X11_Xmu_LIB} PkgConfig::CAIRO ${XYLIB_LIBRARY}
                                         pugixml::pugixml ${CMAKE_DL_LIBS} m)
  set(hv_plain_binary $<TARGET_FILE:hv_plain>)
  add_dependencies(hv_shell_tests hv_plain)
else()
  set(hv_plain_binary $<TARGET_FILE:hv>)
endif()
target_compile_definitions(hv_shell_tests PRIVATE "HV_DEF_PLAIN_BINARY=\"${hv_plain_binary}\"")
