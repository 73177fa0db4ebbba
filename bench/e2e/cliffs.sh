#!/usr/bin/env bash
# Time and peak memory of qrx on generated inputs that grow along one axis:
# nested macro calls (in the text with -m and on an #if line), doubling
# expansions, many #defines, many inclusions of one header, one long line.
# Prints one row per input and size: seconds and peak RSS in KB; a cost that
# grows faster than the size shows as a ratio above the size ratio.
# Usage: cliffs.sh QRX_BINARY [WORK_DIR]   (the work directory is kept if given)
set -u
[ $# -ge 1 ] || { echo "usage: cliffs.sh QRX_BINARY [WORK_DIR]" >&2; exit 1; }
qrx=$(readlink -f "$1")
[ -x /usr/bin/time ] || { echo "cliffs.sh: /usr/bin/time is missing" >&2; exit 1; }
if [ $# -ge 2 ]; then
    work=$2
    mkdir -p "$work"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/qrx-cliffs.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi
cd "$work" || exit 1

nest() { # depth [prefix]: f(f(...f(1)...)) depth deep after the prefix
    printf '#define f(x) x\n%s' "${2:-}"
    awk -v d="$1" 'BEGIN { for (i = 0; i < d; i++) printf "f("; printf "1";
        for (i = 0; i < d; i++) printf ")"; print "" }'
}
doubling() { # name first-body levels
    echo "#define ${1}0 $2"
    for i in $(seq 1 "$3"); do echo "#define $1$i $1$((i - 1)) $1$((i - 1))"; done
}
row() { # label size file options...
    local label=$1 size=$2 file=$3
    shift 3
    /usr/bin/time -f '%e %M' -o rss.txt "$qrx" -nologo "$@" "$file" >/dev/null 2>&1
    read -r seconds kb < <(tail -n 1 rss.txt)
    printf '%-22s %10s %8s s %9s KB\n' "$label" "$size" "$seconds" "$kb"
}

for d in 1000 4000 16000; do
    nest "$d" >nest.F
    row "nested calls, text" "$d" nest.F -m
    { nest "$d" '#if '; echo '#endif'; } >nest_if.F
    row "nested calls, #if" "$d" nest_if.F
done
for levels in 20 22 24; do
    { doubling A x "$levels"; echo "      Z = A$levels"; } >double.F
    row "doubling, text" "$levels" double.F -m
    { doubling B '1 +' "$levels"; echo "#if B$levels 0"; echo '#endif'; } >double_if.F
    row "doubling, #if" "$levels" double_if.F
done
for n in 100000 500000; do
    awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "#define M%d %d\n", i, i }' >defines.F
    row "#defines" "$n" defines.F -m
done
printf '      X = X + 1\n' >small.h
for n in 40000 200000; do
    awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) print "#include \"small.h\"" }' >includes.F
    row "#includes" "$n" includes.F
done
for mb in 2 10; do
    awk -v n="$mb" 'BEGIN { printf "      X = "; for (i = 0; i < n * 250000; i++) printf "A + "; print "1" }' >line.F
    row "one line, MB" "$mb" line.F
done
