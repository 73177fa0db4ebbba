#!/usr/bin/env bash
# Installs the freshly built qrx into a scratch prefix, then configures,
# builds and runs examples/cmake (a copy, beside a copy of the project)
# through find_package(qrx) and qrx_preprocess(), with the Makefile
# generator and, when it is installed, Ninja: the program's output, then
# rebuilds after a header changes, after a header is added, touched, and
# deleted with its #include, and with nothing changed: exactly the sources
# that include the header are preprocessed again and the build goes on
# working; last a configuration given through QRX_DEFINES.
# Usage: cmake_example.sh CMAKE BUILD_DIR SOURCE_DIR
set -u
here=$(dirname "$0")
. "$here/lib.sh"
cmake=$1
qrx_build=$2
examples="$(readlink -f "$3")/examples"
skip_unless gfortran

make_scratch
prefix="$scratch/prefix"
if ! "$cmake" --install "$qrx_build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    fail "cmake --install failed"
    finish
fi
generators=()
command -v make >/dev/null 2>&1 && generators+=("Unix Makefiles")
command -v ninja >/dev/null 2>&1 && generators+=("Ninja")
[ ${#generators[@]} -gt 0 ] || { echo "SKIP: neither make nor ninja found"; exit $SKIP; }

configure_and_run() { # EXPECTED-OUTPUT CONFIGURE-ARGUMENTS...
    local expected=$1
    shift
    if ! "$cmake" -S cmake -B build -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" "$@" >log 2>&1; then
        fail "$generator: configure $* failed:"
        cat log
    elif ! build >log 2>&1; then
        fail "$generator: build $* failed:"
        cat log
    else
        printf '%s\n' "$expected" >expected
        ./build/report >out || fail "$generator: the program failed"
        expect_same "$generator: output with $*" expected out
    fi
}
build() { "$cmake" --build build; }

for generator in "${generators[@]}"; do
    rm -rf "$scratch/work"
    mkdir "$scratch/work"
    cp -r "$examples/cmake" "$examples/project" "$scratch/work/"
    cd "$scratch/work" || exit 1
    outputs=("$scratch/work/build/main.f" "$scratch/work/build/stats.f90")

    configure_and_run 'Report
mean is        3.000
spread is   4.000
square is   4.000'
    head -n 2 build/main.f | grep -qx "# 1 \"$scratch/work/project/main.F\"" ||
        fail "$generator: build/main.f was not written by qrx"

    stage "$generator: consts.h changed" "main.f" \
        sed -i 's/SCALE = 1.0D0/SCALE = 3.0D0/' project/consts.h
    stage "$generator: extra.h added to stats.F90" "stats.f90" add_extra_header project
    stage "$generator: extra.h touched" "stats.f90" touch project/extra.h
    stage "$generator: consts.h touched" "main.f" touch project/consts.h
    stage "$generator: nothing changed" "" true
    stage "$generator: extra.h deleted with its #include" "stats.f90" remove_extra_header project

    configure_and_run "Verbose
mean is        9.000
spread is  12.000
square is  36.000
count is  5" "-DQRX_DEFINES=VERBOSE;TITLE='Verbose'"
done
finish
