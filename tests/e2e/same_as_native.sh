#!/usr/bin/env bash
# The Windows build and the native one give the same bytes for a fixed-form
# program (columns, blanks, continuation lines, macros, an include with CR LF
# line ends), apart from the file names in the line markers, where the
# Windows build writes its own directory separator.
# Usage: same_as_native.sh NATIVE_QRX WINDOWS_QRX_EXE RUNNER
set -u
native=$(readlink -f "$1")
windows=$(readlink -f "$2")
runner=$3
fixture=$(dirname "$(readlink -f "$0")")/fixed_form
work=$(mktemp -d "${TMPDIR:-/tmp}/qrx-same.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$fixture"/. "$work/"
cd "$work" || exit 1

args=(-nologo -m -DLIMIT=10 -DVERBOSE -DPI=3.14159 -Iinc main.F)
"$native" "${args[@]}" >native.out 2>native.err
native_status=$?
"$runner" "$windows" "${args[@]}" >windows.out 2>windows.err
windows_status=$?

names() { sed -E 's/^(# [0-9]+ )".*"$/\1"<name>"/' "$1"; }
fail=0
if [ "$native_status" != 0 ] || [ "$windows_status" != 0 ]; then
    echo "status: native $native_status, windows $windows_status"
    fail=1
fi
if ! grep -q 'SUM OF SQUARES' native.out || ! grep -q '^# [0-9]* "inc/tail.h"$' native.out; then
    echo "the native output lacks the text or the marker it should have:"
    cat native.out
    fail=1
fi
if ! grep -q '^# [0-9]* "inc\\tail.h"$' windows.out; then
    echo "the Windows output does not name the header with a backslash:"
    grep '^# ' windows.out
    fail=1
fi
if ! cmp -s <(names native.out) <(names windows.out); then
    echo "outputs differ beyond the file names in markers:"
    diff <(names native.out | od -c) <(names windows.out | od -c) | head -n 40
    fail=1
fi
if ! cmp -s native.err windows.err; then
    echo "standard error differs:"
    diff native.err windows.err | head -n 20
    fail=1
fi
[ "$fail" = 0 ] && echo "same bytes ($(wc -c <windows.out) of output) apart from marker names"
exit $fail
