# Two small shared objects for the dynamic-loading tests: one that loads, and
# one with a reference nothing defines, which loading must refuse because
# every symbol is resolved at once.
set(hv_dyn_dir ${CMAKE_CURRENT_BINARY_DIR}/dynload)
file(WRITE ${hv_dyn_dir}/dyn_ok.c.in
"int hvdyn_value = 42;\n"
"double hvdyn_twice(double x) { return 2.0 * x; }\n")
file(WRITE ${hv_dyn_dir}/dyn_unresolved.c.in
"extern double hvdyn_nowhere(double);\n"
"double hvdyn_call(double x) { return hvdyn_nowhere(x); }\n")
configure_file(${hv_dyn_dir}/dyn_ok.c.in ${hv_dyn_dir}/dyn_ok.c COPYONLY)
configure_file(${hv_dyn_dir}/dyn_unresolved.c.in ${hv_dyn_dir}/dyn_unresolved.c COPYONLY)

add_library(hv_dyn_ok MODULE ${hv_dyn_dir}/dyn_ok.c)
add_library(hv_dyn_unresolved MODULE ${hv_dyn_dir}/dyn_unresolved.c)

if(TARGET hv_util_tests)
  add_dependencies(hv_util_tests hv_dyn_ok hv_dyn_unresolved)
  target_compile_definitions(hv_util_tests PRIVATE
      HV_DYN_OK_SO="$<TARGET_FILE:hv_dyn_ok>"
      HV_DYN_UNRESOLVED_SO="$<TARGET_FILE:hv_dyn_unresolved>")
endif()
