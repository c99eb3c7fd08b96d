# The graphics tests read the library's sources (message table check) and
# their reference images; the paths are compiled in as a fallback for the
# HV_SOURCE_DIR and HV_TEST_DATA environment variables.
if(TARGET hv_graphics_tests)
  target_compile_definitions(hv_graphics_tests PRIVATE
    HV_GRAPHICS_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    HV_GRAPHICS_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
endif()
