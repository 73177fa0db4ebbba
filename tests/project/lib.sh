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

# Incremental builds. Each stage makes every file in $scratch a minute old,
# makes a change, runs the build (the function `build`, defined by the
# caller) and compares the base names of the outputs made again (those of
# $outputs newer than the change) with the expected ones, in the order of
# $outputs. Usage: stage LABEL "EXPECTED OUTPUTS" COMMAND... (the change).
stage() {
    local label=$1 expected=$2 made=() f
    shift 2
    find "$scratch" -exec touch -h -d '1 minute ago' {} +
    touch "$scratch/.stage"
    "$@"
    if ! build >"$scratch/build.log" 2>&1; then
        fail "$label: the build failed:"
        tail -n 20 "$scratch/build.log"
        return
    fi
    for f in "${outputs[@]}"; do
        [ "$f" -nt "$scratch/.stage" ] && made+=("$(basename "$f")")
    done
    [ "${made[*]}" = "$expected" ] ||
        fail "$label: made again: '${made[*]}', expected: '$expected'"
}

# The changes of the stages: a header added to stats.F90 (a comment line),
# then deleted together with its #include.
add_extra_header() {
    printf '! An included comment line.\n' >"$1/extra.h"
    printf '#include "extra.h"\n' >>"$1/stats.F90"
}
remove_extra_header() {
    rm "$1/extra.h"
    sed -i '/#include "extra.h"/d' "$1/stats.F90"
}

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all checks passed"
    exit 0
}
