#!/usr/bin/env bash
# Runs one end-to-end case: a directory holding `cmd` (a bash snippet that
# runs `qrx`), its input files, and the expectations `expected_stdout`,
# `expected_stderr`, `expected_status` (absent: empty, empty, 0) and
# optionally `expected_files/` (files the run must leave, compared byte for
# byte) and `mask` (a sed script applied to every output before comparing).
# Usage: run_case.sh QRX_BINARY CASE_DIR
set -u
qrx_bin=$(readlink -f "$1")
case_dir=$(readlink -f "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/qrx-case.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/bin" "$work/run"
ln -s "$qrx_bin" "$work/bin/qrx"
cp -r "$case_dir"/. "$work/run/"
rm -rf "$work/run/expected_files"

cd "$work/run" || exit 1
PATH="$work/bin:$PATH" QRX="$work/bin/qrx" bash ./cmd </dev/null >"$work/stdout" 2>"$work/stderr"
status=$?

mask() {
    if [ -f "$case_dir/mask" ]; then sed -f "$case_dir/mask" "$1"; else cat "$1"; fi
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
compare "$case_dir/expected_stdout" "$work/stdout" stdout
compare "$case_dir/expected_stderr" "$work/stderr" stderr

expected_status=0
[ -f "$case_dir/expected_status" ] && expected_status=$(tr -d ' \n' <"$case_dir/expected_status")
if [ "$status" != "$expected_status" ]; then
    echo "--- exit status $status, expected $expected_status"
    fail=1
fi

if [ -d "$case_dir/expected_files" ]; then
    while IFS= read -r -d '' f; do
        rel=${f#"$case_dir/expected_files/"}
        if [ ! -f "$work/run/$rel" ]; then
            echo "--- missing output file $rel"
            fail=1
        else
            compare "$f" "$work/run/$rel" "file $rel"
        fi
    done < <(find "$case_dir/expected_files" -type f -print0)
fi

exit $fail
