#!/usr/bin/env bash
# Checks on generated Fortran corpora (directives, included headers, macros,
# skipped groups, many names), on the inputs in shortcuts/ (directive lines
# with what the quick paths must leave to the slow ones) and on text that
# tests the copy up to a macro's name, that the shortcuts change nothing,
# also in the gfortran profile:
# qrx writes the same output, messages and exit status as with the internal
# switch QRX_NO_SHORTCUTS set in the environment, which turns every shortcut
# off.
# Usage: shortcuts_agree.sh QRX_BINARY GEN_CORPUS_PY   (status 77: no python3)
set -u
qrx=$(readlink -f "$1")
gen=$(readlink -f "$2")
fixtures=$(dirname "$(readlink -f "$0")")/shortcuts
command -v python3 >/dev/null || exit 77
work=$(mktemp -d "${TMPDIR:-/tmp}/qrx-agree.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
cp "$fixtures"/*.F . || exit 1
# agree FILE OPTIONS: one run with the shortcuts and one without must give
# the same output, messages and status, and some output.
agree() {
    # shellcheck disable=SC2086  # options are separate words
    "$qrx" -nologo $2 "$1" >fast.out 2>fast.err
    fast_status=$?
    # shellcheck disable=SC2086
    QRX_NO_SHORTCUTS=1 "$qrx" -nologo $2 "$1" >slow.out 2>slow.err
    slow_status=$?
    if ! cmp -s fast.out slow.out || ! cmp -s fast.err slow.err ||
        [ "$fast_status" != "$slow_status" ]; then
        echo "differs: $1 with options '$2'"
        fail=1
    elif [ ! -s fast.out ]; then
        echo "no output: $1 with options '$2'"
        fail=1
    fi
}
for kind in fixed free if0 macro names directives; do
    [ -f "$kind.F" ] || python3 "$gen" "$kind" 1 . || exit 1
    # D0 defined: numbers such as 24.217D0 end in a macro's name.
    for options in "" "-P" "-m" "-m -c -P" "-m -DD0=d0" "--gfortran" "--gfortran -DD0=_dp -P"; do
        agree "$kind.F" "$options"
    done
done
# The copy up to a macro's name with macros expanded: names after every
# operator, names and numbers across the sixteen-byte steps of the scan,
# constants and comments near them, and lines that the reader's buffer cuts.
python3 - >edges.F <<'PY'
import random
rng = random.Random(5)
print("#define NX 100\n#define EQ =1\n#define F(a) (a)+1\n#define D0 _dp\n#define LONG_MACRO_NAME_OF_20 7")
ops = [" ", "(", ")", ",", "*", "/", "=", "==", "<=", "+=", "+", "-", "**", "//", ".", "'", '"', "/*c*/", "$", "?", "\\"]
names = ["NX", "EQ", "F(2)", "F (X)", "AB", "LONG_MACRO_NAME_OF_20", "A_VERY_LONG_NAME_PAST_SIXTEEN", "1.5D0", "24D", "7"]
for n in range(400):
    width = rng.choice([3, 20, 70, 300, 2500])
    line = "      "
    while len(line) < width:
        line += rng.choice(ops) + rng.choice(names)
    if line.count("'") % 2:
        line += "'"
    if line.count('"') % 2:
        line += '"'
    print(line)
# Arguments that expand to themselves beside ones that do not.
print("#define G(a) F(a)+a\n      Y = G(X)*G(Q)/F(NX)+G(F(Q))+F(__LINE__)+G(#)+F()+G((a,b))")
print("#define Q NX\n      Y = G(X)*G(Q)/F(NX)+G(F(Q))\n#undef NX\n      Y = G(NX)")
# Macro names right before bytes that continue or change the token.
print("#define L 5\n#define u8 6\n      X = L'a' + L\"b\" + u8\"c\" + (L)$ + L$L + Q??/\n      + L")
PY
for options in "-m" "-m -g" "-m -n -P" "-m -C" "--gfortran" "--gfortran -DD0=_dp"; do
    agree edges.F "$options"
done
# The lexer's fast path: directive lines in splice mode with trigraphs and
# splices inside names and numbers, names with '$', constants with bytes of
# 128 and above, NUL bytes, and lines that end just past the longest column.
python3 - >lexer.F <<'PY'
import random, sys
rng = random.Random(9)
out = sys.stdout.buffer
out.write(b"#define A\\\nB 1\n#define C(x) x??/\n+2\n#define D 1??/\n5 ??' 3\n")
out.write(b"#if A??/\nB ??! 0 && ??-0 != 0 || 1\n      X = C(AB) + D + A$B\n#endif\n")
pieces = [b"AB", b"A$B", b"$X", b"L'x'", b"'\xc3\xa9'", b"\xc3\xa9", b"1.5D0", b"0x1F", b"1e+5",
          b"(", b")", b",", b" ", b"\t", b"??=", b"??/", b"\\", b"?", b"+=", b"->", b"A\\\nB"]
for n in range(300):
    line = b"      " + b"".join(rng.choice(pieces) for _ in range(rng.randrange(1, 40)))
    if line.count(b"'") % 2:
        line += b"'"
    if n % 100 == 7:
        line = line[:9] + b"\0" + line[9:]
    out.write(line + b"\n")
for width in (65534, 65535, 65536, 70000):
    out.write(b"x" * width + b"\n" + b" " * width + b"\n")
PY
for options in "" "-m" "-m -C -P" "--gfortran -m"; do
    agree lexer.F "$options"
done
# NUL bytes right after the line feed of a line that opens a skipped group:
# giving that line feed back passes over them, which the quick directive
# paths must leave to the full one.
: >nuls.F
for head in '#if 0' '#ifdef X' '#ifndef NX' '#if 0\n#else\n#endif\n#if 0' '#if defined(X)'; do
    for nul in '\0\0\0' '\0'; do
        # shellcheck disable=SC2059  # the heads hold escapes for printf
        printf "#define NX 1\n${head}\n${nul}#if NX\n#endif\n#endif\n      x\n#endif\n" >>nuls.F
    done
done
for options in "" "-m" "--gfortran"; do
    agree nuls.F "$options"
done
[ $fail -eq 0 ] && echo "all corpora agree"
exit $fail
