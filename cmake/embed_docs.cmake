# Turns the command documentation (docs/commands/*.md) into a C++ source
# that HELP reads: every file becomes an array of its lines, one string
# literal each, so that no literal grows past what compilers must accept.
# Run as a script: cmake -DOUT=<file.cpp> -DDOCS=<file;file...> -P embed_docs.cmake
set(body "")
set(table "")
set(n 0)
foreach(f ${DOCS})
  get_filename_component(name "${f}" NAME)
  file(READ "${f}" text)
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\t" "    " text "${text}")
  # One literal per line: ",\n  \"" between them.
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" "\",\n    \"" text "${text}")
  string(APPEND body "const char* const cLines${n}[] = {\n    \"${text}\"};\n")
  string(APPEND table "    {\"${name}\", cLines${n}, std::size(cLines${n})},\n")
  math(EXPR n "${n} + 1")
endforeach()
set(out "// Generated from docs/commands by cmake/embed_docs.cmake; edit those files.\n")
string(APPEND out "#include <iterator>\n\n#include \"cmd/helpdoc.h\"\n\nnamespace hv {\nnamespace {\n\n")
string(APPEND out "${body}\n}  // namespace\n\n")
string(APPEND out "const SHELPSRC cHelpSrc[] = {\n${table}};\n")
string(APPEND out "const std::size_t nHelpSrc = std::size(cHelpSrc);\n\n}  // namespace hv\n")
# Rewritten only when it changes, so that an unchanged text compiles nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL out)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${out}")
