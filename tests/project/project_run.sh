#!/usr/bin/env bash
# Preprocesses the sample project (examples/project) with qrx in one
# configuration, compiles it with gfortran, runs it and compares what it
# prints; once with line markers and once with -P. qrx and gfortran must
# both be silent. Usage: project_run.sh QRX SOURCE_DIR CONFIGURATION
set -u
here=$(dirname "$0")
. "$here/lib.sh"
qrx=$(readlink -f "$1")
project="$2/examples/project"
config=$3
skip_unless gfortran

# Each configuration: the -D/-U options and the exact output of the program.
case $config in
default)
    defines=()
    expected='Report
mean is        3.000
spread is   4.000
square is   4.000'
    ;;
all-switches)
    defines=(-DDOUBLE_SCALE -DWIDE_SPREAD -DVERBOSE "-DTITLE='Doubled'")
    expected='Doubled
mean is        6.000
spread is  16.000
square is  16.000
count is  5'
    ;;
undef-after-define)
    # -U is applied after every -D, whatever the order on the command line.
    defines=(-UVERBOSE -DVERBOSE -DDOUBLE_SCALE)
    expected='Report
mean is        6.000
spread is   8.000
square is  16.000'
    ;;
*)
    echo "unknown configuration $config"
    exit 2
    ;;
esac

make_scratch
cp -r "$project" "$scratch/src"
printf '%s\n' "$expected" >"$scratch/expected"

for mode in markers no-markers; do
    build="$scratch/build-$mode"
    mkdir "$build"
    cd "$build" || exit 1
    markers=()
    [ $mode = no-markers ] && markers=(-P)
    for unit in stats.F90:stats.f90 main.F:main.f; do
        in=${unit%%:*} out=${unit##*:}
        "$qrx" -nologo -m "${markers[@]}" "${defines[@]}" "../src/$in" "$out" 2>qrx.err
        status=$?
        [ $status -eq 0 ] || fail "$mode: qrx $in exited with $status"
        expect_empty "$mode: qrx messages for $in" qrx.err
        gfortran -fdollar-ok -c "$out" 2>fc.err || fail "$mode: gfortran could not compile $out"
        expect_empty "$mode: gfortran messages for $out" fc.err
    done
    if gfortran -o report stats.o main.o; then
        ./report >actual || fail "$mode: the program failed"
        expect_same "$mode: program output" "$scratch/expected" actual
    else
        fail "$mode: link failed"
    fi
done
finish
