# The banner's build stamp, computed by the same module as the build's.
add_test(NAME shell/build_stamp
         COMMAND ${CMAKE_COMMAND} -DHV_SOURCE_DIR=${CMAKE_SOURCE_DIR}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/shell/build_stamp_test.cmake)
