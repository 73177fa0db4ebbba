#!/usr/bin/env bash
# Runs every end-to-end case once more with --diagnostics=gnu added to each
# qrx command, collecting what each qrx writes on standard error (wherever
# the case sends it), and checks every line collected against the form that
# editors parse:  FILE:LINE:COLUMN: error|warning|note: TEXT
# The command line and the file layer write a few failures straight to
# standard error, outside the message system (a file that cannot be opened
# or written, a -D value refused, no output for a command line with errors,
# an output that is also an input), and -d writes its trace there: those
# lines, matched by DIRECT below, are counted apart and not checked.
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
direct_re="^(Can't open |QUILL can't open |Preprocessor output file '.*' not written: the command line has errors\.$"
direct_re+="|Error writing |Error reading standard input\.$|Option '-D|Name too long |The .* file '.*' is "
direct_re+="|  LEX )"

runs=0
cases=0
lines=0
direct=0
fail=0
for case_dir in "$cases_dir"/*/; do
    case_dir=${case_dir%/}
    name=$(basename "$case_dir")
    [ -f "$case_dir/cmd" ] || continue
    [ -n "${SKIP[$name]+set}" ] && continue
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
        # A -D value refused for holding a line end is quoted with it: the
        # lines it continues on are part of that one direct failure line.
        in_direct=0
        while IFS= read -r line || [ -n "$line" ]; do
            if [[ $line =~ $line_re ]]; then
                lines=$((lines + 1))
                in_direct=0
            elif [[ $line =~ $direct_re ]] || { [ $in_direct = 1 ] && [[ ! $line =~ $line_re ]]; }; then
                direct=$((direct + 1))
                [[ $line == "Option '-D"* && $line != *"not accepted: "* ]] && in_direct=1 || in_direct=0
            else
                echo "$name: not a message line: $line"
                fail=1
            fi
        done <"$log"
    fi
    rm -rf "$run"
done
echo "$runs cases run with --diagnostics=gnu; $cases wrote on standard error:" \
    "$lines message lines parsed, $direct direct failure lines passed over"
[ "$lines" -gt 0 ] || fail=1
exit $fail
