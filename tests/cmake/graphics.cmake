# The graphics tests compare with reference images; their directory is
# compiled in as a fallback for the HV_TEST_DATA environment variable.
if(TARGET hv_graphics_tests)
  target_compile_definitions(hv_graphics_tests PRIVATE
    HV_GRAPHICS_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
endif()

# The reference images are PNG files deflated by zlib.
if(TARGET hv_graphics_tests)
  find_package(ZLIB REQUIRED)
  target_link_libraries(hv_graphics_tests PRIVATE ZLIB::ZLIB)
endif()

# The gallery and specimen tests run the example programs.
if(TARGET hv_graphics_tests)
  target_compile_definitions(hv_graphics_tests PRIVATE
    HV_GALLERY_BINARY="$<TARGET_FILE:hv_gallery>"
    HV_SPECIMEN_BINARY="$<TARGET_FILE:hv_specimen>")
  add_dependencies(hv_graphics_tests hv_gallery hv_specimen)
endif()
