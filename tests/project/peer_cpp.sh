#!/usr/bin/env bash
# Second opinion: qrx (-nologo -m -P) and GNU cpp in traditional mode
# (cpp -traditional-cpp -P) must give the same text for the sample project
# (examples/project, examples/hello.F) and the solver samples in peer/, in
# four configurations.
#
# Normalisation, applied to both outputs: empty lines are removed. The two
# tools leave different numbers of empty lines for directive lines and at
# the start of the output (cpp writes a run of them for its predefinitions),
# and without line markers their number carries no meaning.
#
# Expected differences, each undone by one rule below:
# - qrx writes one blank after every macro call in the text. At the end of a
#   line that is a trailing blank (qrx drops every other trailing blank, so
#   one is removed from each of its lines); inside a line the samples have
#   two such places, NPTS in table.F.
# - traditional cpp keeps the blank that begins a macro argument, beside the
#   blank the body has before the parameter (", lo" with " -1.0" gives
#   ",  -1.0", on the lines holding CLAMP); qrx, like ANSI C, takes the
#   parameter's blank only.
# Usage: peer_cpp.sh QRX SOURCE_DIR
set -u
here=$(readlink -f "$(dirname "$0")")
. "$here/lib.sh"
qrx=$(readlink -f "$1")
examples="$2/examples"
skip_unless cpp

qrx_rules=(-e 's/ $//' -e 's/^      REAL(WP) Y(4 ), T(4 )$/      REAL(WP) Y(4), T(4)/'
           -e 's|^      DATA T / 4 \*0\.0_wp /$|      DATA T / 4*0.0_wp /|')
cpp_rules=(-e '/ = min(max(/s/,  /, /g')

make_scratch
mkdir "$scratch/peer"
cp -r "$examples/project" "$examples/hello.F" "$scratch/"
cp "$here/peer/"* "$scratch/peer/"
cd "$scratch" || exit 1

configurations=(
    ""
    "-DDOUBLE_SCALE -DWIDE_SPREAD -DVERBOSE -DTITLE='Doubled'"
    "-DNDIM=3 -DUSE_OPENMP -DSINGLE"
    "-DFLAT -DVERBOSE -DNDIM=1"
)
for file in project/main.F project/stats.F90 project/consts.h hello.F peer/solver.F90 peer/table.F; do
    for configuration in "${configurations[@]}"; do
        eval "options=($configuration)"
        label="$file ${configuration:-(defaults)}"
        "$qrx" -nologo -m -P "${options[@]}" "$file" >qrx.out 2>qrx.err || fail "$label: qrx exited with $?"
        expect_empty "$label: qrx messages" qrx.err
        cpp -traditional-cpp -P "${options[@]}" "$file" >cpp.out 2>cpp.err || fail "$label: cpp exited with $?"
        sed -e '/^$/d' "${qrx_rules[@]}" qrx.out >qrx.norm
        sed -e '/^$/d' "${cpp_rules[@]}" cpp.out >cpp.norm
        [ -s cpp.norm ] || fail "$label: cpp wrote nothing"
        expect_same "$label: cpp (<) against qrx (>)" cpp.norm qrx.norm
    done
done
finish
