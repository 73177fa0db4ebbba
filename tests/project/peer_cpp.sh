#!/usr/bin/env bash
# Second opinion: qrx (-nologo -m -P) and GNU cpp in traditional mode
# (cpp -traditional-cpp -P) must give the same text for the sample sources,
# in two configurations.
#
# Normalisation, applied to both outputs: empty lines are removed. The two
# tools leave different numbers of empty lines for directive lines and at
# the start of the output (cpp writes a run of them for its predefinitions),
# and neither number carries meaning without line markers.
#
# Expected difference, applied to qrx's output only: qrx writes one blank
# after every macro expansion in the text, so a line that ends with an
# expansion ends with a blank; cpp writes none. Removing one trailing blank
# from qrx's lines covers it, since qrx drops every other trailing blank.
# Usage: peer_cpp.sh QRX SOURCE_DIR
set -u
here=$(dirname "$0")
. "$here/lib.sh"
qrx=$(readlink -f "$1")
examples="$2/examples"
skip_unless cpp

make_scratch
cp -r "$examples/project" "$examples/hello.F" "$scratch/"
cd "$scratch" || exit 1

compare() { # LABEL FILE OPTIONS...
    local label=$1 file=$2
    shift 2
    "$qrx" -nologo -m -P "$@" "$file" >qrx.out 2>qrx.err || fail "$label: qrx exited with $?"
    expect_empty "$label: qrx messages" qrx.err
    cpp -traditional-cpp -P "$@" "$file" >cpp.out 2>cpp.err || fail "$label: cpp exited with $?"
    sed -e '/^$/d' -e 's/ $//' qrx.out >qrx.norm
    sed -e '/^$/d' cpp.out >cpp.norm
    expect_same "$label: qrx (<) against cpp (>)" cpp.norm qrx.norm
    [ -s qrx.norm ] || fail "$label: no output"
}

for file in project/main.F project/stats.F90 project/consts.h hello.F; do
    compare "$file, defaults" "$file"
    compare "$file, all switches" "$file" -DDOUBLE_SCALE -DWIDE_SPREAD -DVERBOSE "-DTITLE='Doubled'"
done
finish
