#!/usr/bin/env bash
# Builds the libFuzzer target qrx_fuzz from the project's sources with
# clang++ -fsanitize=fuzzer,address,undefined. The lexer tables are generated
# first by the table generator, built without instrumentation.
# Usage: build.sh [OUT_DIR]   (default: <source>/build-perf-fuzz)
# Run:   OUT_DIR/qrx_fuzz -dict=tests/fuzz/qrx.dict -rss_limit_mb=0 -max_len=8192 CORPUS_DIR
#        (add -fork=N -ignore_crashes=1 for a long run; a file as argument
#        replays one input). The first byte of an input picks the option set;
#        with its high bit set, the input is written after 65530 blanks.
# Environment of the fuzzer: QRX_FUZZ_DIR, where work directories are made
# (default /tmp); QRX_FUZZ_LEAK_EVERY=N, the leak check for one input in N
# (default 4; 1 when replaying a leak); QRX_FUZZ_DIFF=1, every input run
# once more with QRX_NO_SHORTCUTS=1 (the shortcuts off), or QRX_FUZZ_DIFF=2,
# also a third time with -t=/dev/null -d, and any difference from the first run in standard output,
# standard error or exit status taken as a crash.
set -euo pipefail
src=$(readlink -f "$(dirname "$0")/../..")
out=$(readlink -m "${1:-$src/build-perf-fuzz}")
cxx=${CXX:-clang++}
jobs=${JOBS:-8}
mkdir -p "$out/obj" "$out/generated"

version=$(sed -n 's/^project(qrx VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
common=(-std=c++20 -I"$src" -DQRX_VERSION="\"$version\"" -g -O1)

"$cxx" "${common[@]}" -o "$out/lex_generate" "$src/toolkit/lex/gen/lex_generate.cpp"
"$out/lex_generate" "$out/generated/lex_tables.cpp"
cmake -DINPUT="$src/host/qrx_hlp.txt" -DOUTPUT="$out/generated/host_help_text.cpp" -DNAME=host_help \
    -P "$src/host/embed_text.cmake"

flags=("${common[@]}" -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
       -fno-omit-frame-pointer)
sources=("$src"/host/*.cpp "$src"/host/posix/*.cpp "$src"/toolkit/*/*.cpp "$src"/cpp/*.cpp
         "$out/generated/lex_tables.cpp" "$out/generated/host_help_text.cpp")
objects=()
pids=()
# An object older than any header is compiled again: a header change may
# change the layout that every unit shares.
newest_header=$(ls -t "$src"/cpp/*.h "$src"/toolkit/*/*.h "$src"/host/*.h "$src"/host/*/*.h \
    2>/dev/null | head -n 1)
for s in "${sources[@]}"; do
    [ "$(basename "$s")" = main.cpp ] && continue
    o="$out/obj/$(echo "${s#"$src"/}" | tr / _).o"
    objects+=("$o")
    if [ ! -f "$o" ] || [ "$s" -nt "$o" ] || [ "$newest_header" -nt "$o" ]; then
        "$cxx" "${flags[@]}" -c "$s" -o "$o" &
        pids+=($!)
        if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
    fi
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
[ $status -eq 0 ] || { echo "build.sh: a source failed to compile" >&2; exit 1; }

# The entry itself is left without coverage: it names the counters' section
# bounds, which an instrumented unit would clash with.
"$cxx" "${common[@]}" -fsanitize=address,undefined -fno-sanitize-recover=all \
    -c "$src/tests/fuzz/qrx_fuzz.cpp" -o "$out/obj/qrx_fuzz.o"
# Linked under another name and renamed: a fuzzer running in fork mode
# starts the executable again for every job. The entry takes over exit (a
# worker's end) and time (one clock for both runs of an input).
"$cxx" -fsanitize=fuzzer,address,undefined -Wl,--wrap=exit,--wrap=time -o "$out/qrx_fuzz.new" \
    "$out/obj/qrx_fuzz.o" "${objects[@]}"
mv "$out/qrx_fuzz.new" "$out/qrx_fuzz"
echo "built $out/qrx_fuzz"
