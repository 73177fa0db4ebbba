#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the three installed
# files: bin/qrx, which runs and finds its help text under ../share/qrx/
# (shown through a test-double pager), share/qrx/qrx_hlp.txt and
# share/man/man1/qrx.1. With the
# word "man" last, checks instead that man finds the page under the prefix
# and renders it without warnings (skipped when man is missing).
# Usage: install.sh CMAKE BUILD_DIR SOURCE_DIR [man]
set -u
here=$(dirname "$0")
. "$here/lib.sh"
cmake=$1
build=$2
source=$(readlink -f "$3")
mode=${4:-files}
[ "$mode" = man ] && skip_unless man

make_scratch
prefix="$scratch/prefix"
if ! "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    fail "cmake --install failed"
    finish
fi

cd "$scratch" || exit 1
if [ "$mode" = man ]; then
    page="$prefix/share/man/man1/qrx.1"
    found=$(man --manpath="$prefix/share/man" -w qrx 2>&1)
    [ "$found" = "$page" ] || fail "man -w qrx under the prefix gave: $found"
    if MANWIDTH=80 man --warnings -l "$page" >man.out 2>man.err; then
        expect_empty "man warnings" man.err
        for heading in NAME SYNOPSIS OPTIONS DIRECTIVES "EXIT STATUS" ENVIRONMENT EXAMPLES; do
            grep -qx "$heading" man.out || fail "rendered page lacks the section $heading"
        done
    else
        fail "man -l could not render the page:"
        cat man.err
    fi
    finish
fi

[ -x "$prefix/bin/qrx" ] || fail "bin/qrx missing or not executable"
expect_same "installed help file" "$source/host/qrx_hlp.txt" "$prefix/share/qrx/qrx_hlp.txt"
[ -e "$prefix/bin/qrx_hlp.txt" ] && fail "a help file was installed beside bin/qrx"
expect_same "installed manual page" "$source/doc/qrx.1" "$prefix/share/man/man1/qrx.1"

# The installed program runs, and its help comes from the installed file,
# which an edit shows: the built-in text is not taken when the file is there.
"$prefix/bin/qrx" -nologo "$source/examples/hello.F" >hello.out 2>hello.err ||
    fail "installed qrx exited with $?"
grep -qx "      PRINT \*, 'Hello from qrx'" hello.out || fail "installed qrx wrote no program text"
expect_empty "installed qrx messages" hello.err
mkdir pager
printf '#!/bin/sh\ncat >"%s/pager.txt"\n' "$scratch" >pager/more
chmod +x pager/more
PATH="$scratch/pager:$PATH" "$prefix/bin/qrx" -h >help.out 2>&1 || fail "qrx -h exited with $?"
expect_same "help text given to the pager" "$source/host/qrx_hlp.txt" pager.txt
printf 'edited help\n' >"$prefix/share/qrx/qrx_hlp.txt"
PATH="$scratch/pager:$PATH" "$prefix/bin/qrx" -h >help.out 2>&1 || fail "qrx -h exited with $?"
expect_same "edited help text given to the pager" "$prefix/share/qrx/qrx_hlp.txt" pager.txt

finish
