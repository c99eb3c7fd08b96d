# The graphics tests compare with reference images; their directory is
# compiled in as a fallback for the HV_TEST_DATA environment variable.
if(TARGET hv_graphics_tests)
  target_compile_definitions(hv_graphics_tests PRIVATE
    HV_GRAPHICS_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
endif()
