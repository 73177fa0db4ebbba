#!/usr/bin/env bash
# Checks on generated Fortran corpora (directives, included headers, macros,
# skipped groups, many names) and on the inputs in shortcuts/ (directive
# lines with what the quick paths must leave to the slow ones) that the
# shortcuts change nothing, also in the gfortran profile:
# qrx writes the same output, messages and exit status as with the internal
# switch QRX_NO_SHORTCUTS set in the environment, which turns every shortcut
# off.
# Usage: shortcuts_agree.sh QRX_BINARY GEN_CORPUS_PY   (status 77: no python3)
set -u
qrx=$(readlink -f "$1")
gen=$(readlink -f "$2")
fixtures=$(dirname "$(readlink -f "$0")")/shortcuts
command -v python3 >/dev/null || exit 77
work=$(mktemp -d "${TMPDIR:-/tmp}/qrx-agree.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
cp "$fixtures"/*.F . || exit 1
for kind in fixed free if0 macro names directives; do
    [ -f "$kind.F" ] || python3 "$gen" "$kind" 1 . || exit 1
    # D0 defined: numbers such as 24.217D0 end in a macro's name.
    for options in "" "-P" "-m" "-m -c -P" "-m -DD0=d0" "--gfortran" "--gfortran -DD0=_dp -P"; do
        # shellcheck disable=SC2086  # options are separate words
        "$qrx" -nologo $options "$kind.F" >fast.out 2>fast.err
        fast_status=$?
        # shellcheck disable=SC2086
        QRX_NO_SHORTCUTS=1 "$qrx" -nologo $options "$kind.F" >slow.out 2>slow.err
        slow_status=$?
        if ! cmp -s fast.out slow.out || ! cmp -s fast.err slow.err ||
            [ "$fast_status" != "$slow_status" ]; then
            echo "differs: $kind.F with options '$options'"
            fail=1
        elif [ ! -s fast.out ]; then
            echo "no output: $kind.F with options '$options'"
            fail=1
        fi
    done
done
[ $fail -eq 0 ] && echo "all corpora agree"
exit $fail
