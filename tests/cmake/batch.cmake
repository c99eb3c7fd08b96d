# The batch example of examples/batch: a folder of spectra fitted by several
# hv processes at once, as the README shows it.
add_test(NAME examples/batch
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/shell/batch_example_test.py
                 $<TARGET_FILE:hv> ${CMAKE_SOURCE_DIR}/examples)
set_tests_properties(examples/batch PROPERTIES TIMEOUT 300)
