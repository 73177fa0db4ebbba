#!/usr/bin/env bash
# A compile error in an included file, and one in the including file after
# the #include and a conditional group, must be reported by gfortran at the
# original file and line, through the line markers qrx writes. The header is
# found through -I. Usage: project_error.sh QRX SOURCE_DIR
set -u
here=$(dirname "$0")
. "$here/lib.sh"
qrx=$(readlink -f "$1")
project="$2/examples/project"
skip_unless gfortran

make_scratch
mkdir "$scratch/src" "$scratch/include" "$scratch/build"
cp "$project/main.F" "$project/stats.F90" "$scratch/src/"
cp "$project/consts.h" "$scratch/include/"
# Line 10 of consts.h, after its #ifdef group; line 30 of main.F, after the
# #include and the #ifdef VERBOSE group.
printf '      PARAMETER (BROKEN = )\n' >>"$scratch/include/consts.h"
sed -i 's/^      END  /      N$COUNT = = 1\n      END  /' "$scratch/src/main.F"
[ "$(sed -n 30p "$scratch/src/main.F")" = '      N$COUNT = = 1' ] || fail "fixture: line 30 of main.F"

cd "$scratch/build" || exit 1
"$qrx" -nologo -m ../src/stats.F90 stats.f90 || fail "qrx stats.F90"
gfortran -c stats.f90 || fail "gfortran stats.f90"
"$qrx" -nologo -m -I../include ../src/main.F main.f || fail "qrx main.F"
if gfortran -fdollar-ok -c main.f 2>fc.err; then
    fail "gfortran accepted the faulty program"
fi
grep -q '^\.\./include/consts\.h:10:' fc.err || fail "no error reported at ../include/consts.h:10"
grep -q '^\.\./src/main\.F:30:' fc.err || fail "no error reported at ../src/main.F:30"
grep -q '^main\.f:' fc.err && fail "an error was reported against the generated file"
[ $failures -eq 0 ] || cat fc.err
finish
