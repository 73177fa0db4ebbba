# Shared helpers of the tests that run qrx together with real tools: a
# scratch directory removed on exit, skipping (status 77) when a tool is
# missing, and a failure counter reported at the end.
# Sourced by the scripts beside it; they call `finish` last.

SKIP=77
failures=0

# skip_unless TOOL...: ends the test as skipped when a tool is not on PATH.
skip_unless() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool not found"
            exit $SKIP
        fi
    done
}

# make_scratch: a fresh directory in $scratch, removed when the script ends.
make_scratch() {
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/qrx-fit.XXXXXX") || exit 1
    trap 'rm -rf "$scratch"' EXIT
}

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# expect_same LABEL EXPECTED-FILE ACTUAL-FILE: exact comparison.
expect_same() {
    if ! cmp -s "$2" "$3"; then
        fail "$1 differs (expected vs actual):"
        diff "$2" "$3" | head -n 40
    fi
}

# expect_empty LABEL FILE
expect_empty() {
    if [ -s "$2" ]; then
        fail "$1 is not empty:"
        head -c 2000 "$2"
        echo
    fi
}

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all checks passed"
    exit 0
}
