#!/usr/bin/env bash
# Runs every end-to-end case once more with --diagnostics=gnu added to each
# qrx command, collecting what each qrx writes on standard error (wherever
# the case sends it), and checks every line collected against the form that
# editors parse:  FILE:LINE:COLUMN: error|warning|note: TEXT
# The lexer's trace (-d, -t), which goes to standard error unless a trace
# file is named, is debug output, not messages: its lines are counted apart.
# Cases in SKIP are not run, each for the reason given.
# Usage: gnu_lines_parse.sh QRX_BINARY CASES_DIR
set -u
qrx_bin=$(readlink -f "$1")
cases_dir=$(readlink -f "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/qrx-gnu.XXXXXX")
trap 'rm -rf "$work"' EXIT

declare -A SKIP=(
    [diagnostics-gnu-lines]="it asks for the summary form again after --diagnostics=gnu"
    [cmdln-crash-report]="its runs crash on purpose: standard error holds the crash report"
    [output-written-whole-or-not-at-all]="its runs are signalled once their messages fill a pipe;
        with standard error collected in a file they never fill it and the case waits out its limits"
)

line_re='^(.+):([0-9]+):([0-9]+): (error|warning|note): (.+)$'
trace_re="^  LEX "

runs=0
cases=0
lines=0
trace=0
fail=0
for case_dir in "$cases_dir"/*/; do
    case_dir=${case_dir%/}
    name=$(basename "$case_dir")
    [ -f "$case_dir/cmd" ] || continue
    [ -n "${SKIP[$name]+set}" ] && continue
    # A case for another platform (its `platform` file, see run_case.sh).
    [ -f "$case_dir/platform" ] && ! head -n 1 "$case_dir/platform" | grep -qw posix && continue
    run="$work/$name"
    mkdir -p "$run/bin" "$run/run"
    log="$run/stderr"
    : >"$log"
    # exec keeps the process id, which cases that signal qrx rely on.
    printf '#!/bin/sh\nexec "%s" --diagnostics=gnu "$@" 2>>"%s"\n' "$qrx_bin" "$log" >"$run/bin/qrx"
    chmod +x "$run/bin/qrx"
    cp -r "$case_dir"/. "$run/run/"
    rm -rf "$run/run/expected_files"
    (cd "$run/run" && PATH="$run/bin:$PATH" QRX="$run/bin/qrx" timeout 120 bash ./cmd \
        </dev/null >/dev/null 2>&1)
    runs=$((runs + 1))
    if [ -s "$log" ]; then
        cases=$((cases + 1))
        while IFS= read -r line || [ -n "$line" ]; do
            if [[ $line =~ $line_re ]]; then
                lines=$((lines + 1))
            elif [[ $line =~ $trace_re ]]; then
                trace=$((trace + 1))
            else
                echo "$name: not a message line: $line"
                fail=1
            fi
        done <"$log"
    fi
    rm -rf "$run"
done
echo "$runs cases run with --diagnostics=gnu; $cases wrote on standard error:" \
    "$lines message lines parsed, $trace trace lines passed over"
[ "$lines" -gt 0 ] || fail=1
exit $fail
