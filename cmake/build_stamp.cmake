# The banner's build stamp: date and time in the compiler's __DATE__ and
# __TIME__ forms, "Sep 30 2019 23:49:10", with a one-digit day padded by a
# blank ("Jan  4 2027"). The time is the one SOURCE_DATE_EPOCH names, in UTC
# as the compiler takes it, so that building the same sources gives the same
# program; without it the local time of configuration.
function(hv_build_stamp out)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    string(TIMESTAMP stamp "%b %d %Y %H:%M:%S" UTC)
  else()
    string(TIMESTAMP stamp "%b %d %Y %H:%M:%S")
  endif()
  string(REGEX REPLACE "^([A-Z][a-z][a-z]) 0" "\\1  " stamp "${stamp}")
  set(${out} "${stamp}" PARENT_SCOPE)
endfunction()
