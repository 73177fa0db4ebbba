#!/usr/bin/env bash
# Configures, builds and runs examples/cmake (a copy, beside a copy of the
# project) with the freshly built qrx: the program's output, a rebuild after
# the included header changes, and a configuration given through
# QRX_DEFINES. Usage: cmake_example.sh QRX SOURCE_DIR
set -u
here=$(dirname "$0")
. "$here/lib.sh"
qrx=$(readlink -f "$1")
examples="$2/examples"
skip_unless cmake gfortran

make_scratch
cp -r "$examples/cmake" "$examples/project" "$scratch/"
cd "$scratch" || exit 1

build_and_run() { # EXPECTED-OUTPUT CONFIGURE-ARGUMENTS...
    local expected=$1
    shift
    if ! cmake -S cmake -B build -DQRX="$qrx" "$@" >log 2>&1; then
        fail "configure $* failed:"
        cat log
    elif ! cmake --build build >log 2>&1; then
        fail "build $* failed:"
        cat log
    else
        printf '%s\n' "$expected" >expected
        ./build/report >out || fail "the program failed"
        expect_same "output with $*" expected out
    fi
}

build_and_run 'Report
mean is        3.000
spread is   4.000
square is   4.000'
head -n 2 build/main.f | grep -qx "# 1 \"$scratch/cmake/../project/main.F\"" ||
    fail "build/main.f was not written by qrx"

find "$scratch" -exec touch -h -d '1 minute ago' {} +
sed -i 's/SCALE = 1.0D0/SCALE = 3.0D0/' project/consts.h
build_and_run 'Report
mean is        9.000
spread is  12.000
square is  36.000'

build_and_run "Verbose
mean is        9.000
spread is  12.000
square is  36.000
count is  5" "-DQRX_DEFINES=-DVERBOSE;-DTITLE='Verbose'"
finish
