# The banner's build stamp for given SOURCE_DATE_EPOCH values, and without
# one. Run with -DHV_SOURCE_DIR=<repository> -P.
include(${HV_SOURCE_DIR}/cmake/build_stamp.cmake)

function(expect_stamp epoch want)
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  hv_build_stamp(got)
  if(NOT got STREQUAL want)
    message(SEND_ERROR "SOURCE_DATE_EPOCH=${epoch}: got '${got}', want '${want}'")
  endif()
endfunction()

expect_stamp(1569887350 "Sep 30 2019 23:49:10")
# A one-digit day is padded with a blank, as __DATE__ has it.
expect_stamp(1799046309 "Jan  4 2027 07:05:09")
expect_stamp(0 "Jan  1 1970 00:00:00")
expect_stamp(1700006400 "Nov 15 2023 00:00:00")

# Without SOURCE_DATE_EPOCH: the time of configuration in the same form.
unset(ENV{SOURCE_DATE_EPOCH})
string(TIMESTAMP before "%Y")
hv_build_stamp(now)
string(TIMESTAMP after "%Y")
set(form "^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9][0-9][0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]$")
if(NOT now MATCHES "${form}")
  message(SEND_ERROR "without SOURCE_DATE_EPOCH: '${now}' is not a compiler date and time")
endif()
if(NOT now MATCHES " (${before}|${after}) ")
  message(SEND_ERROR "without SOURCE_DATE_EPOCH: '${now}' is not of this year (${after})")
endif()
