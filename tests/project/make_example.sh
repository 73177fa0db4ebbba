#!/usr/bin/env bash
# Builds and runs examples/make (a copy, beside a copy of the project) with
# the freshly built qrx: the program's output, the generated file written by
# qrx, then rebuilds driven by the dependency files qrx writes: after a
# header changes, after a header is added, touched, and deleted with its
# #include, and with nothing changed, exactly the files that include the
# header are preprocessed again and the build goes on working; last a
# configuration given through DEFINES. Usage: make_example.sh QRX SOURCE_DIR
set -u
here=$(dirname "$0")
. "$here/lib.sh"
qrx=$(readlink -f "$1")
examples="$2/examples"
skip_unless make gfortran

make_scratch
cp -r "$examples/make" "$examples/project" "$scratch/"
cd "$scratch/make" || exit 1
outputs=("$scratch/make/main.f" "$scratch/make/stats.f90")
build() { make -s QRX="$qrx" report; }

run_make() { # EXPECTED-OUTPUT MAKE-ARGUMENTS...
    local expected=$1
    shift
    if make -s QRX="$qrx" "$@" run >out 2>err; then
        printf '%s\n' "$expected" >expected
        expect_same "output of make $*" expected out
    else
        fail "make $* failed:"
        cat err
    fi
}

run_make 'Report
mean is        3.000
spread is   4.000
square is   4.000'
head -n 2 main.f | grep -qx '# 1 "../project/main.F"' || fail "main.f was not written by qrx"
printf 'main.f: ../project/main.F \\\n  ../project/consts.h\n../project/consts.h:\n' >expected.d
expect_same "dependency file of main.f" expected.d main.f.d

stage "consts.h changed" "main.f" sed -i 's/SCALE = 1.0D0/SCALE = 3.0D0/' ../project/consts.h
run_make 'Report
mean is        9.000
spread is  12.000
square is  36.000'
stage "extra.h added to stats.F90" "stats.f90" add_extra_header ../project
stage "extra.h touched" "stats.f90" touch ../project/extra.h
stage "consts.h touched" "main.f" touch ../project/consts.h
stage "nothing changed" "" true
stage "extra.h deleted with its #include" "stats.f90" remove_extra_header ../project
grep -q extra stats.f90.d && fail "stats.f90.d still names extra.h"

make -s clean
run_make "Verbose
mean is        9.000
spread is  12.000
square is  36.000
count is  5" DEFINES="-DVERBOSE -DTITLE=\"'Verbose'\""
finish
