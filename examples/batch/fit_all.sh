#!/bin/sh
# Fits every spectrum (*.plot) of a folder, one hv process per spectrum,
# JOBS of them at a time, and collects the results in one table,
# RESULTS/table.txt: one row per spectrum with chi-square per degree of
# freedom, degrees of freedom, probability, then value, positive and
# negative error of each parameter.
#
#     fit_all.sh FOLDER [RESULTS [JOBS]]      (RESULTS: ./results, JOBS: 4)
#
# With GNU parallel the fits run the same way:
#     parallel -j 4 --joblog results/jobs.log ./fit_spectrum.sh {} results ::: spectra/*.plot
# and on a batch system each job runs fit_spectrum.sh for one spectrum.
# The sessions share the results folder: each keeps its own protocol and
# temporary files. The exit code is 0 when every spectrum was fitted, 1 when
# one failed (listed on standard error).
set -u
here=$(cd "$(dirname "$0")" && pwd)
folder=${1:?usage: fit_all.sh FOLDER [RESULTS [JOBS]]}
results=${2:-results}
jobs=${3:-4}
mkdir -p "$results" || exit 1
printf '%s\0' "$folder"/*.plot |
  xargs -0 -P "$jobs" -I{} "$here/fit_spectrum.sh" {} "$results"

# NAME.ipar holds PAR and STAT, each a declaration line such as PAR(5,3),
# a comment line and the rows. The first row written names the columns.
failed=0
table=$results/table.txt
: > "$table"
for f in "$folder"/*.plot; do
  name=$(basename "$f" .plot)
  if [ "$(cat "$results/$name.rc" 2>/dev/null)" != 0 ]; then
    failed=1
    continue
  fi
  awk -v name="$name" -v head="$([ -s "$table" ] || echo 1)" '
    /^[A-Za-z_][A-Za-z0-9_]*\(/ { par = $0; sub(/\(.*/, "", par); next }
    /^\*/ { next }
    { for (i = 1; i <= NF; i++) v[par] = v[par] " " $i
      if (par == "PAR") ++np }
    END {
      if (head) {
        printf "# spectrum chisq/ndf ndf probability"
        for (i = 1; i <= np; i++) printf " p%d +dp%d -dp%d", i, i, i
        printf "\n"
      }
      print name v["STAT"] v["PAR"]
    }' "$results/$name.ipar" >> "$table"
done
echo "table of the fits: $table"
exit $failed
