#!/usr/bin/env bash
# Ninja reads the dependency files qrx writes directly (no CMake between):
# a build.ninja preprocesses two sources whose headers have blanks, '$',
# '#' and ':' in their names, once with "deps = gcc" (Ninja keeps the
# headers in its log) and once with the file read at each start. After a
# header is touched exactly the sources that include it are made again,
# with nothing changed nothing is, and a header deleted with its #include
# breaks nothing. Usage: ninja_depfile.sh QRX
set -u
here=$(dirname "$0")
. "$here/lib.sh"
qrx=$(readlink -f "$1")
skip_unless ninja

make_scratch
build() { ninja -C "$scratch/work"; }

for style in "deps = gcc" ""; do
    rm -rf "$scratch/work"
    mkdir "$scratch/work"
    cd "$scratch/work" || exit 1
    outputs=("$scratch/work/a.f" "$scratch/work/b.f")
    for h in 'my header.h' 'b$1.h' 'h#2.h' 'c:d.h' common.h; do
        printf '      X = 1\n' >"$h"
    done
    printf '#include "my header.h"\n#include "common.h"\n#include "c:d.h"\n      END\n' >a.F
    printf '#include "common.h"\n#include "b$1.h"\n#include "h#2.h"\n      END\n' >b.F
    cat >build.ninja <<NINJA
rule qrx
  command = $qrx -nologo --deps=\$out.d \$in \$out
  depfile = \$out.d
  $style
build a.f: qrx a.F
build b.f: qrx b.F
NINJA
    label=${style:-depfile read at start}
    stage "$label: first build" "a.f b.f" true
    stage "$label: 'my header.h' touched" "a.f" touch 'my header.h'
    stage "$label: 'c:d.h' touched" "a.f" touch 'c:d.h'
    stage "$label: 'b\$1.h' touched" "b.f" touch 'b$1.h'
    stage "$label: 'h#2.h' touched" "b.f" touch 'h#2.h'
    stage "$label: common.h touched" "a.f b.f" touch common.h
    stage "$label: nothing changed" "" true
    stage "$label: 'h#2.h' deleted with its #include" "b.f" \
        eval "rm 'h#2.h'; sed -i '/h#2.h/d' b.F"
    stage "$label: nothing changed after the deletion" "" true
done
finish
