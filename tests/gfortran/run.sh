#!/usr/bin/env bash
# Preprocesses a Fortran program with qrx and hands the result to gfortran.
# Usage: run.sh QRX_BINARY CASE_DIR. The case directory holds the sources,
# `args` (qrx's arguments, the output file last) and either
# `expected_output` (the program is built and run, its output compared) or
# `expected_errors` (the compilation must fail with errors at exactly these
# file:line places, which qrx's line markers give it). Exits 77 (skipped)
# when gfortran is absent.
set -u
qrx_bin=$(readlink -f "$1")
case_dir=$(readlink -f "$2")
if ! command -v gfortran >/dev/null; then
    echo "gfortran not found: test skipped"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/qrx-gfortran.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$case_dir"/. "$work/"
cd "$work" || exit 1

read -r -a args <args
out=${args[${#args[@]} - 1]}
"$qrx_bin" "${args[@]}"
status=$?
if [ "$status" != 0 ]; then
    echo "qrx exited with status $status"
    exit 1
fi

if [ -f expected_output ]; then
    if ! gfortran -o prog "$out" 2>compile_errors; then
        echo "gfortran failed on the preprocessed program:"
        cat compile_errors
        echo "--- preprocessed text:"
        cat "$out"
        exit 1
    fi
    ./prog >actual_output
    if ! cmp -s expected_output actual_output; then
        echo "program output differs (expected vs actual):"
        diff expected_output actual_output
        exit 1
    fi
    exit 0
fi

if gfortran -c -o prog.o "$out" 2>compile_errors; then
    echo "gfortran accepted a program that has errors"
    exit 1
fi
# Places of the errors: "file:line:column:" lines, as file:line.
sed -n 's/^\([^ :][^:]*\):\([0-9][0-9]*\):[0-9][0-9]*:$/\1:\2/p' compile_errors | sort -u >actual_errors
if ! cmp -s <(sort -u expected_errors) actual_errors; then
    echo "error places differ (expected vs actual):"
    diff <(sort -u expected_errors) actual_errors
    echo "--- gfortran said:"
    cat compile_errors
    exit 1
fi
exit 0
