#!/bin/sh
# Fits one spectrum in a headless hv session of its own (the script
# fit_one) and leaves in the results folder NAME.log (what hv printed),
# NAME.eps (the plot with the fit), NAME.ipar (the numbers), NAME.rc (the
# exit code) and the session's protocol.
#
#     fit_spectrum.sh SPECTRUM.plot [RESULTS]      (RESULTS: ./results)
#
# The exit code is hv's: 0 when every command succeeded, 2 when one
# reported an error (EXIT /STATUS), 1 when hv did not start or was
# interrupted. HV names the program (default: hv on the PATH, else the
# build of this repository).
set -u
here=$(cd "$(dirname "$0")" && pwd)
spectrum=${1:?usage: fit_spectrum.sh SPECTRUM.plot [RESULTS]}
results=${2:-results}
hv=${HV:-$(command -v hv || echo "$here/../../build/hv")}
name=$(basename "$spectrum" .plot)
case $spectrum in /*) ;; *) spectrum=$(pwd)/$spectrum ;; esac
mkdir -p "$results" || exit 1
cd "$results" || exit 1
# Run in the results folder, so that the files of the session land there;
# the spectrum is quoted because its name holds "/" (a value in parentheses
# needs no quotes).
printf "exec fit_one '%s' %s /pds(%s)\nexit /status\n" "$spectrum" "$name" "$here" |
  "$hv" > "$name.log" 2>&1
rc=$?
echo $rc > "$name.rc"
[ $rc -eq 0 ] || echo "$name: failed with exit code $rc, see $results/$name.log" >&2
exit $rc
