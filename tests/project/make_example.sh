#!/usr/bin/env bash
# Builds and runs examples/make (a copy, beside a copy of the project) with
# the freshly built qrx: the program's output, the generated file written by
# qrx, a rebuild after the included header changes, and a configuration
# given through DEFINES. Usage: make_example.sh QRX SOURCE_DIR
set -u
here=$(dirname "$0")
. "$here/lib.sh"
qrx=$(readlink -f "$1")
examples="$2/examples"
skip_unless make gfortran

make_scratch
cp -r "$examples/make" "$examples/project" "$scratch/"
cd "$scratch/make" || exit 1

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

# Every file older than the header's change; the header is then edited.
find "$scratch" -exec touch -h -d '1 minute ago' {} +
sed -i 's/SCALE = 1.0D0/SCALE = 3.0D0/' ../project/consts.h
run_make 'Report
mean is        9.000
spread is  12.000
square is  36.000'

make -s clean
run_make "Verbose
mean is        9.000
spread is  12.000
square is  36.000
count is  5" DEFINES="-DVERBOSE -DTITLE=\"'Verbose'\""
finish
