#!/usr/bin/env bash
# A guarded file included twice is opened once: the second #include finds
# its guard complete and its macro defined and does not open it; after
# #undef of the macro the third one opens it again (every opening read from
# the file, with QRX_NO_SHORTCUTS set). Otherwise the third reads what the
# first kept: the file is named to the system twice in all, by the include
# search and the open. The system calls are watched with strace.
# Usage: check.sh QRX_BINARY. Exits 77 (skipped) when strace is
# absent or cannot trace here. (Registered by cpp/module.cmake; this
# directory has no `cmd`, so it is not an ordinary end-to-end case.)
set -u
qrx_bin=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
if ! command -v strace >/dev/null; then
    echo "strace not found: test skipped"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/qrx-guard.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here/a.f" "$here/g.h" "$work/"
cd "$work" || exit 1
if ! strace -f -e trace=openat -o trace true 2>/dev/null; then
    echo "strace cannot trace here: test skipped"
    exit 77
fi
# The leak checker of a sanitized build cannot run under ptrace.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
QRX_NO_SHORTCUTS=1 strace -f -e trace=openat -o trace "$qrx_bin" -nologo a.f >out 2>err
status=$?
opens=$(grep -c 'openat([^,]*, "g.h"' trace)
fail=0
if [ "$status" != 0 ]; then echo "qrx exited with status $status"; cat err; fail=1; fi
if [ "$opens" != 2 ]; then echo "g.h opened $opens times, expected 2"; grep 'g.h' trace; fail=1; fi
if [ "$(grep -c '^guarded$' out)" != 2 ]; then echo "guarded text not read twice:"; cat out; fail=1; fi
strace -f -e trace=%file -o kept.trace "$qrx_bin" -nologo a.f >kept.out 2>kept.err
status=$?
if [ "$status" != 0 ]; then echo "qrx exited with status $status"; cat kept.err; fail=1; fi
if [ "$(grep -c '"g.h"' kept.trace)" != 2 ]; then
    echo "g.h named to the system other than twice with its contents kept:"
    grep 'g.h' kept.trace
    fail=1
fi
if ! cmp -s out kept.out || ! cmp -s err kept.err; then
    echo "kept contents read otherwise than the file"
    fail=1
fi
exit $fail
