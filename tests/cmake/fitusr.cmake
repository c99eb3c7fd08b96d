# Shared objects for the fit's user functions: one whose entry computes
# a + b exp(-c x) without derivatives, one without the entry, and a slow one
# (a straight line taking a fifth of a second per evaluation) for fits that
# are interrupted.
set(hv_fitusr_dir ${CMAKE_CURRENT_BINARY_DIR}/fitusr)
file(WRITE ${hv_fitusr_dir}/fitusr_ok.c.in
"#include <math.h>\n"
"struct fct;\n"
"int usrfct(struct fct* f, double* par, double* aux, const double* x, double* y,\n"
"           int np, int n, int mode) {\n"
"  (void)f; (void)aux; (void)np;\n"
"  if (mode == 0) return 3;\n"
"  if (mode == 1) { par[0] = 0; par[1] = 1; par[2] = 1; return 0; }\n"
"  if (mode < 2 || mode > 5) return 0;\n"
"  for (int i = 0; i < n; ++i) y[i] = par[0] + par[1] * exp(-par[2] * x[i]);\n"
"  return 1;\n"
"}\n")
file(WRITE ${hv_fitusr_dir}/fitusr_nosym.c.in "int hv_not_the_entry(void) { return 0; }\n")
file(WRITE ${hv_fitusr_dir}/fitusr_slow.c.in
"#include <unistd.h>\n"
"struct fct;\n"
"int usrfct(struct fct* f, double* par, double* aux, const double* x, double* y,\n"
"           int np, int n, int mode) {\n"
"  (void)f; (void)aux; (void)np;\n"
"  if (mode == 0) return 2;\n"
"  if (mode == 1) { par[0] = 0; par[1] = 0; return 0; }\n"
"  if (mode < 2 || mode > 5) return 0;\n"
"  usleep(200000);\n"
"  for (int i = 0; i < n; ++i) y[i] = par[0] + par[1] * x[i];\n"
"  return 1;\n"
"}\n")
configure_file(${hv_fitusr_dir}/fitusr_slow.c.in ${hv_fitusr_dir}/fitusr_slow.c COPYONLY)
add_library(hv_fitusr_slow MODULE ${hv_fitusr_dir}/fitusr_slow.c)
configure_file(${hv_fitusr_dir}/fitusr_ok.c.in ${hv_fitusr_dir}/fitusr_ok.c COPYONLY)
configure_file(${hv_fitusr_dir}/fitusr_nosym.c.in ${hv_fitusr_dir}/fitusr_nosym.c COPYONLY)
add_library(hv_fitusr_ok MODULE ${hv_fitusr_dir}/fitusr_ok.c)
target_link_libraries(hv_fitusr_ok PRIVATE m)
add_library(hv_fitusr_nosym MODULE ${hv_fitusr_dir}/fitusr_nosym.c)

# The engine's tests and the commands' load the same objects.
foreach(t hv_fit_tests hv_fitcmd_tests)
  if(TARGET ${t})
    add_dependencies(${t} hv_fitusr_ok hv_fitusr_nosym)
    target_compile_definitions(${t} PRIVATE
        HV_FITUSR_OK_SO="$<TARGET_FILE:hv_fitusr_ok>"
        HV_FITUSR_NOSYM_SO="$<TARGET_FILE:hv_fitusr_nosym>")
  endif()
endforeach()

if(TARGET hv_shell_tests)
  add_dependencies(hv_shell_tests hv_fitusr_slow)
  target_compile_definitions(hv_shell_tests PRIVATE
      HV_FITUSR_SLOW_SO="$<TARGET_FILE:hv_fitusr_slow>")
endif()
