#!/usr/bin/env bash
# Runs one end-to-end case: a directory holding `cmd` (a bash snippet that
# runs `qrx`), its input files, and the expectations `expected_stdout`,
# `expected_stderr`, `expected_status` (absent: empty, empty, 0) and
# optionally `expected_files/` (files the run must leave, compared byte for
# byte) and `mask` (a sed script applied to every output before comparing).
# Usage: run_case.sh QRX_BINARY CASE_DIR
#
# QRX_RUNNER (e.g. wine) runs the binary through that program. QRX_PLATFORM
# (posix, the default, or win) names the platform: a case whose `platform`
# file (first line: the platforms it runs on; the rest: why) leaves it out is
# skipped with status 77, and an expectation or mask with the suffix
# `.win` takes the place of the plain one on Windows.
set -u
qrx_bin=$(readlink -f "$1")
case_dir=$(readlink -f "$2")
platform=${QRX_PLATFORM:-posix}
if [ -f "$case_dir/platform" ]; then
    read -r -a runs_on <"$case_dir/platform"
    if [[ " ${runs_on[*]} " != *" $platform "* ]]; then
        echo "skipped on $platform:"
        tail -n +2 "$case_dir/platform"
        exit 77
    fi
fi
# The expectation file for this platform: name.win on Windows when present.
expectation() {
    if [ "$platform" = win ] && [ -e "$case_dir/$1.win" ]; then
        echo "$case_dir/$1.win"
    else
        echo "$case_dir/$1"
    fi
}
work=$(mktemp -d "${TMPDIR:-/tmp}/qrx-case.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/bin" "$work/run"
if [ -n "${QRX_RUNNER:-}" ]; then
    # The help text lies beside the real program, which the runner starts.
    # wine keeps its server under TMPDIR and its prefix under HOME: the
    # wrapper gives it those of the suite, whatever the case sets, so that
    # one server serves every run.
    {
        echo '#!/bin/sh'
        if [ -n "${TMPDIR:-}" ]; then printf 'TMPDIR=%q; export TMPDIR\n' "$TMPDIR"; else echo 'unset TMPDIR'; fi
        printf 'WINEPREFIX=%q; export WINEPREFIX\n' "${WINEPREFIX:-$HOME/.wine}"
        printf 'exec %q %q "$@"\n' "$QRX_RUNNER" "$qrx_bin"
    } >"$work/bin/qrx"
    chmod +x "$work/bin/qrx"
    # Cases find the help file beside "$QRX".
    help_file=$(dirname "$qrx_bin")/qrx_hlp.txt
    [ -f "$help_file" ] && ln -s "$help_file" "$work/bin/qrx_hlp.txt"
else
    ln -s "$qrx_bin" "$work/bin/qrx"
fi
cp -r "$case_dir"/. "$work/run/"
rm -rf "$work/run/expected_files" "$work/run/"expected_*.win

cd "$work/run" || exit 1
PATH="$work/bin:$PATH" QRX="$work/bin/qrx" bash ./cmd </dev/null >"$work/stdout" 2>"$work/stderr"
status=$?

mask_file=$(expectation mask)
mask() {
    if [ -f "$mask_file" ]; then sed -f "$mask_file" "$1"; else cat "$1"; fi
}

fail=0
compare() { # expected-file actual-file label
    local expected=$1 actual=$2 label=$3
    if [ -f "$expected" ]; then
        if ! cmp -s <(cat "$expected") <(mask "$actual"); then
            echo "--- $label differs (expected vs actual):"
            diff <(cat "$expected") <(mask "$actual") | head -n 40
            fail=1
        fi
    elif [ -s "$actual" ]; then
        echo "--- unexpected $label:"
        head -c 2000 "$actual"
        fail=1
    fi
}
compare "$(expectation expected_stdout)" "$work/stdout" stdout
compare "$(expectation expected_stderr)" "$work/stderr" stderr

expected_status=0
status_file=$(expectation expected_status)
[ -f "$status_file" ] && expected_status=$(tr -d ' \n' <"$status_file")
if [ "$status" != "$expected_status" ]; then
    echo "--- exit status $status, expected $expected_status"
    fail=1
fi

files_dir=$(expectation expected_files)
if [ -d "$files_dir" ]; then
    while IFS= read -r -d '' f; do
        rel=${f#"$files_dir/"}
        if [ ! -f "$work/run/$rel" ]; then
            echo "--- missing output file $rel"
            fail=1
        else
            compare "$f" "$work/run/$rel" "file $rel"
        fi
    done < <(find "$files_dir" -type f -print0)
fi

exit $fail
