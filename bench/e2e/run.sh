#!/usr/bin/env bash
# End-to-end throughput and peak memory of qrx beside gfortran's preprocessor
# (gfortran -cpp -E), GNU cpp in traditional mode (cpp -traditional-cpp -P)
# and the floors of a line-by-line pass (wc -l) and a copy (cat), on
# generated corpora at two sizes, and the start-up cost on an empty file.
# Prints one row per corpus, size and tool (median of the runs), then the
# throughput ratios, the linearity check and the memory check.
# Usage: run.sh QRX_BINARY
# Environment: QRX_BENCH_RUNS (default 5), QRX_BENCH_MB (100),
# QRX_BENCH_SMALL_MB (10), QRX_BENCH_DIR (work directory, kept; by
# default a new one under $TMPDIR, removed at the end), QRX_BENCH_KINDS
# (default: fixed free macro if0 names), QRX_BENCH_IR (set: also count
# instructions per byte with callgrind on the small corpora, slow).
set -u
here=$(readlink -f "$(dirname "$0")")
[ $# -ge 1 ] || { echo "usage: run.sh QRX_BINARY" >&2; exit 1; }
qrx=$(readlink -f "$1")
runs=${QRX_BENCH_RUNS:-5}
big=${QRX_BENCH_MB:-100}
small=${QRX_BENCH_SMALL_MB:-10}
kinds=${QRX_BENCH_KINDS:-fixed free macro if0 names}

[ -x "$qrx" ] || { echo "run.sh: $qrx is not executable" >&2; exit 1; }
command -v python3 >/dev/null || { echo "run.sh: python3 is needed for the corpora" >&2; exit 1; }
if [ ! -x /usr/bin/time ]; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q time >/dev/null 2>&1 ||
            { apt-get update -q >/dev/null 2>&1 && apt-get install -y -q time >/dev/null 2>&1; }
    fi
    [ -x /usr/bin/time ] || { echo "run.sh: /usr/bin/time is missing" >&2; exit 1; }
fi
have_cpp=1
command -v cpp >/dev/null || { have_cpp=0; echo "run.sh: no cpp; its rows are left out" >&2; }
have_gfc=1
command -v gfortran >/dev/null || { have_gfc=0; echo "run.sh: no gfortran; its rows are left out" >&2; }

if [ -n "${QRX_BENCH_DIR:-}" ]; then
    work=$QRX_BENCH_DIR
    mkdir -p "$work"
    keep_work=1
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/qrx-bench.XXXXXX")
    keep_work=0
fi
cleanup() { [ "$keep_work" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 130' INT TERM

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else print v[int((NR + 1) / 2)] }'; }

# Options of qrx for a corpus: the macro corpus is expanded in the text.
qrx_options() { [ "$1" = macro ] && echo "-nologo -m" || echo "-nologo"; }

# measure LABEL DIR FILE COMMAND...: one warm-up run that keeps the output
# size and status, then $runs timed runs under /usr/bin/time -v. Prints
# "label seconds cpu_seconds rss_kb out_bytes status".
measure() {
    local label=$1 dir=$2 file=$3
    shift 3
    local out="$work/out.$$" err="$work/err.$$" tv="$work/time.$$"
    (cd "$dir" && "$@" "$file" >"$out" 2>"$err")
    local status=$?
    local bytes
    bytes=$(wc -c <"$out")
    rm -f "$out"
    if [ "$status" != 0 ] && [ "$label" = qrx ]; then
        echo "run.sh: qrx ended with status $status on $file:" >&2
        tail -n 5 "$err" >&2
    fi
    local walls=() cpus=() rsss=()
    for _ in $(seq "$runs"); do
        local t0 t1
        t0=$(date +%s.%N)
        (cd "$dir" && /usr/bin/time -v -o "$tv" "$@" "$file" >/dev/null 2>"$err")
        t1=$(date +%s.%N)
        walls+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')")
        cpus+=("$(awk -F': ' '/User time/ { u = $2 } /System time/ { s = $2 } END { print u + s }' "$tv")")
        rsss+=("$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$tv")")
    done
    rm -f "$err" "$tv"
    printf '%s %s %s %s %s %s\n' "$label" \
        "$(printf '%s\n' "${walls[@]}" | median)" "$(printf '%s\n' "${cpus[@]}" | median)" \
        "$(printf '%s\n' "${rsss[@]}" | median)" "$bytes" "$status"
}

# instructions DIR FILE COMMAND...: instructions counted by callgrind,
# child processes included (gfortran runs its preprocessor as a child).
instructions() {
    local dir=$1 file=$2
    shift 2
    (cd "$dir" && valgrind --tool=callgrind --trace-children=yes --callgrind-out-file=/dev/null \
        "$@" "$file" 2>&1 >/dev/null) | awk '/Collected/ { n += $4 } END { print n + 0 }'
}

results="$work/results.txt"
irs="$work/instructions.txt"
: >"$results"
: >"$irs"
for mb in $small $big; do
    for kind in $kinds; do
        dir="$work/$kind-$mb"
        python3 "$here/gen_corpus.py" "$kind" "$mb" "$dir" || exit 1
        file="$kind.F"
        size=$(wc -c <"$dir/$file")
        # shellcheck disable=SC2046
        echo "$kind $mb $size $(measure qrx "$dir" "$file" "$qrx" $(qrx_options "$kind"))" >>"$results"
        if [ $have_cpp = 1 ]; then
            echo "$kind $mb $size $(measure cpp "$dir" "$file" cpp -traditional-cpp -P)" >>"$results"
        fi
        if [ $have_gfc = 1 ]; then
            echo "$kind $mb $size $(measure gfc "$dir" "$file" gfortran -cpp -E)" >>"$results"
        fi
        echo "$kind $mb $size $(measure wc "$dir" "$file" wc -l)" >>"$results"
        echo "$kind $mb $size $(measure cat "$dir" "$file" cat)" >>"$results"
        if [ -n "${QRX_BENCH_IR:-}" ] && [ "$mb" = "$small" ] && command -v valgrind >/dev/null; then
            # shellcheck disable=SC2046
            echo "$kind $size qrx $(instructions "$dir" "$file" "$qrx" $(qrx_options "$kind"))" >>"$irs"
            [ $have_gfc = 1 ] &&
                echo "$kind $size gfc $(instructions "$dir" "$file" gfortran -cpp -E)" >>"$irs"
        fi
        rm -rf "$dir"
    done
done

# Start-up: an empty file, many runs (build systems start qrx once per file).
mkdir -p "$work/empty" && : >"$work/empty/empty.F"
startup_runs=$((runs * 20))
startup() {
    local t0 t1
    t0=$(date +%s.%N)
    for _ in $(seq "$startup_runs"); do (cd "$work/empty" && "$@" empty.F >/dev/null 2>&1); done
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" -v n="$startup_runs" 'BEGIN { printf "%.2f", (b - a) * 1000 / n }'
}

echo "qrx: $qrx   runs per figure: $runs (median)   $(nproc) cores"
printf '%-6s %8s %-4s %9s %9s %9s %9s %12s %6s\n' corpus MB tool wall_s MB/s cpu_s rss_MB out_bytes status
awk '{ mbs = $3 / 1048576 / $5
       printf "%-6s %8.1f %-4s %9.3f %9.1f %9.3f %9.1f %12d %6d\n", $1, $3 / 1048576, $4, $5, mbs, $6, $7 / 1024, $8, $9 }' "$results"

echo
line="Start-up on an empty file (ms per run, $startup_runs runs): qrx $(startup "$qrx" -nologo)"
[ $have_gfc = 1 ] && line="$line  gfortran -cpp -E $(startup gfortran -cpp -E)"
[ $have_cpp = 1 ] && line="$line  cpp -traditional-cpp $(startup cpp -traditional-cpp -P)"
echo "$line"
if [ -s "$irs" ]; then
    echo
    echo "Instructions per input byte (callgrind, $small MB corpora):"
    awk '{ printf "  %-6s %-4s %8.1f\n", $1, $3, $4 / $2 }' "$irs"
    (cd "$work/empty" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$qrx" -nologo empty.F 2>&1 >/dev/null) |
        awk '/Collected/ { printf "  empty  qrx  %.2f M instructions\n", $4 / 1e6 }'
fi

echo
echo "Throughput of qrx against each peer (qrx MB/s / peer MB/s; > 1: qrx is faster):"
awk '{ t[$1 " " $2 " " $4] = $5; k[$1 " " $2] = 1 }
     END { for (c in k) {
             line = c ":"
             if ((c " gfc") in t) line = line sprintf("  vs gfortran %.2fx", t[c " gfc"] / t[c " qrx"])
             if ((c " cpp") in t) line = line sprintf("  vs cpp %.2fx", t[c " cpp"] / t[c " qrx"])
             if ((c " wc") in t) line = line sprintf("  vs wc -l %.3fx", t[c " wc"] / t[c " qrx"])
             if ((c " cat") in t) line = line sprintf("  vs cat %.3fx", t[c " cat"] / t[c " qrx"])
             print line } }' "$results" | sort -k1,1 -k2,2n

echo
echo "Goals:"
awk -v big="$big" -v small="$small" '
    { t[$1 " " $2 " " $4] = $5; r[$1 " " $2 " " $4] = $7; k[$1] = 1 }
    END {
        ratio = big / small
        for (c in k) {
            if (((c " " big " qrx") in t) && ((c " " small " qrx") in t)) {
                f = t[c " " big " qrx"] / t[c " " small " qrx"]
                printf "  %-5s linear time: %d MB run %.2fx the %d MB run (limit %.1fx)  %s\n", c, big, f,
                       small, ratio * 1.1, (f <= ratio * 1.1 ? "met" : "MISSED")
            }
        }
        for (c in k) {
            if (((c " " big " cpp") in t) && (c == "fixed" || c == "free")) {
                f = t[c " " big " cpp"] / t[c " " big " qrx"]
                printf "  %-5s throughput: qrx %.2fx GNU cpp traditional (goal 3x, aim 4x)  %s\n", c, f,
                       (f >= 3 ? "met" : "MISSED")
            }
        }
        for (c in k) {
            if ((c " " big " gfc") in t) {
                f = t[c " " big " gfc"] / t[c " " big " qrx"]
                goal = (c == "macro" ? 2 : (c == "fixed" || c == "free" ? 5 : 1))
                printf "  %-5s throughput: qrx %.2fx gfortran -cpp -E (goal %dx)  %s\n", c, f, goal,
                       (f >= goal ? "met" : "MISSED")
            }
        }
        for (c in k) {
            if (c == "fixed" || c == "free" || c == "if0") {
                for (s in r) {
                    split(s, p, " ")
                    if (p[1] == c && p[3] == "qrx")
                        printf "  %-5s %4d MB peak RSS %.1f MB (goal under 16 MB)  %s\n", c, p[2], r[s] / 1024,
                               (r[s] < 16384 ? "met" : "MISSED")
                }
            }
        }
    }' "$results" | sort
