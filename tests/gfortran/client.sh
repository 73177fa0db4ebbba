#!/usr/bin/env bash
# Builds a real client program with qrx --gfortran and with gfortran -cpp and
# compares them; compares qrx --gfortran -P with cpp -traditional-cpp -P.
# Usage: client.sh QRX_BINARY CASE_DIR. The case directory holds the sources
# and three bash snippets run in a copy of it: `qrx_build` (with $QRX set,
# makes ./prog), `peer_build` (makes ./prog_peer with gfortran -cpp) and
# `preprocess` (writes the preprocessed text with the preprocessor in $PP),
# and `expected_output`. Both programs must print expected_output, and the
# two texts must be equal once blank lines are left out. Exits 77 (skipped)
# when gfortran or cpp is absent.
set -u
QRX=$(readlink -f "$1")
case_dir=$(readlink -f "$2")
for tool in gfortran cpp; do
    if ! command -v $tool >/dev/null; then
        echo "$tool not found: test skipped"
        exit 77
    fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/qrx-client.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$case_dir"/. "$work/"
cd "$work" || exit 1
export QRX

failed=0
check_run() {  # check_run LABEL PROGRAM
    if [ ! -x "$2" ]; then
        echo "$1: no program was built"
        failed=1
        return
    fi
    "./$2" >"$2.out" 2>&1
    if ! cmp -s expected_output "$2.out"; then
        echo "$1: program output differs (expected vs actual):"
        diff expected_output "$2.out"
        failed=1
    fi
}

if ! bash qrx_build >qrx_build.log 2>&1; then
    echo "build with qrx --gfortran failed:"
    cat qrx_build.log
    failed=1
fi
check_run "qrx --gfortran" prog
if ! bash peer_build >peer_build.log 2>&1; then
    echo "build with gfortran -cpp failed:"
    cat peer_build.log
    failed=1
fi
check_run "gfortran -cpp" prog_peer

PP="$QRX --gfortran -P" bash preprocess 2>qrx_pp.err | grep -v '^[[:space:]]*$' >qrx.txt
PP="cpp -traditional-cpp -P -D__GFORTRAN__" bash preprocess 2>/dev/null |
    grep -v '^[[:space:]]*$' >cpp.txt
if [ ! -s cpp.txt ] || ! cmp -s cpp.txt qrx.txt; then
    echo "qrx --gfortran -P and cpp -traditional-cpp -P differ (cpp vs qrx):"
    diff cpp.txt qrx.txt
    cat qrx_pp.err
    failed=1
fi
exit $failed
