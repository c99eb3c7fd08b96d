# The user guide (docs/guide.md): every example in it run through the real
# binary, and the checker itself on a small guide with planted faults.
add_test(NAME docs/guide
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/guide/check_guide.py
                 $<TARGET_FILE:hv> ${CMAKE_SOURCE_DIR})
set_tests_properties(docs/guide PROPERTIES TIMEOUT 600)
add_test(NAME docs/guide_planted
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/guide/planted_test.py
                 $<TARGET_FILE:hv> ${CMAKE_SOURCE_DIR})
set_tests_properties(docs/guide_planted PROPERTIES TIMEOUT 300)
