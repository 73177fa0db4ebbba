#!/usr/bin/env python3
"""Differential run of qrx on large random inputs.

Inputs of up to 150 KB (beyond what the libFuzzer target's length limit
reaches: long lines and lexemes across the reader's 2048-byte ring, NUL
bytes, CR LF, Ctrl-Z, constants left open, comments, splices, trigraphs,
directives and macros) are run three times under a random option set: as
they are, with QRX_NO_SHORTCUTS=1 in the environment (the internal switch
that turns the screener's and the skipper's shortcuts off), and with
-t=/dev/null -d, the lexer traces written nowhere, which turn those shortcuts
and the lexer's self-loop off. Any difference in
standard output, standard error or exit status is saved as FIND/sSEED-K.in
with the options in FIND/sSEED-K.opts.

Usage: large_diff.py QRX_BINARY WORK_DIR SEED COUNT [mixed|plain]
("plain" makes mostly text lines, "mixed" mostly random lines)
"""
import os, random, subprocess, sys
if len(sys.argv) < 5:
    sys.exit(__doc__)
CUR = os.path.abspath(sys.argv[1])
W = os.path.abspath(sys.argv[2])
FIND = os.path.join(W, 'found')
seed = int(sys.argv[3]); count = int(sys.argv[4]); profile = sys.argv[5] if len(sys.argv) > 5 else 'mixed'
R = random.Random(seed)
HEADER = b"#ifndef H_GUARD\n#define H_GUARD\n#define H 1\n#define G(a, b) a b a\n      H = G(1, 2)\n#endif\n"
OPTS = [[], ['-m'], ['-P'], ['-c'], ['-m', '-g'], ['-e'], ['-m', '-P', '-c', '-g', '-e'],
        ['-m', '-DA=1', '-DF(x)=x+x', '-UB', '-n', '-a'], ['-C'], ['-noC', '-m'], ['-i'], ['-f', '-m'],
        ['-ansi'], ['-z', '-m'], ['-n'], ['-extend_source', '132', '-m'], ['-W'], ['-Q'], ['-p']]
NAMES = [b'A', b'B', b'F', b'G', b'H', b'X', b'LONG', b'$X', b'A$', b'ABC', b'__LINE__', b'__FILE__',
         b'__STDC__', b'defined', b'x1', b'_y', b'N']
def word():
    return R.choice(NAMES) if R.random() < 0.6 else bytes(R.choice(b'abcxyzQRS_') for _ in range(R.randint(1, 12)))
def plain(n):
    return bytes(R.choice(b'ABCXYZ abc=+-*(),.:;0123456789%&') for _ in range(n))
def piece():
    r = R.random()
    if r < 0.25: return word()
    if r < 0.35: return R.choice([b' ', b'  ', b'\t', b' \t ', b'      '])
    if r < 0.45: return R.choice([b'1', b'0x1F', b'1.5E3', b'12ABC', b'7_8', b'1e+5', b"'a'", b'"s"', b'L"w"'])
    if r < 0.55: return R.choice([b'=', b'+', b'(', b')', b',', b'##', b'#', b'*', b'.', b'<<', b'&&', b'!=', b'?', b':'])
    if r < 0.60: return R.choice([b"'", b'"', b"'open", b'"open'])
    if r < 0.65: return R.choice([b'/*', b'*/', b'/* c */', b'//', b'!', b'/', b'/**/'])
    if r < 0.70: return R.choice([b'??/', b'??=', b'??(', b'??)', b"??'", b'??!', b'??<', b'??>', b'??-', b'?', b'??'])
    if r < 0.74: return R.choice([b'\\', b'\\\n', b'\\ \n', b'??/\n'])
    if r < 0.77: return R.choice([b'\x00', b'\x03', b'\x1a', b'\r', b'\r\n', b'\f', b'\v', b'\x7f'])
    if r < 0.80: return bytes([R.randint(128, 255)]) * R.randint(1, 3)
    if r < 0.83: return plain(R.randint(200, 5000))
    if r < 0.86: return b' ' * R.randint(1, 3000)
    return plain(R.randint(1, 40))
DIRS = [b'#if 0', b'#if 1', b'#ifdef A', b'#ifndef A', b'#else', b'#elif 1', b'#elif 0', b'#endif',
        b'#define A xx', b'#define F(x) x+x', b'#define X', b'#define LONG ', b'#undef A', b'#undef X',
        b'#include "b"', b'#include <b>', b'#line 5', b'# 7 "z"', b'#pragma', b'#error e', b'#if A',
        b'#if defined(X)', b'#bogus', b'#', b'  #  if 0', b'\t#endif', b'#define $X 1', b'#if F(2)']
def line():
    if R.random() < 0.2:
        s = R.choice(DIRS)
        if R.random() < 0.4: s += b' ' + b''.join(piece() for _ in range(R.randint(0, 4)))
        return s
    n = R.choice([0, 1, 2, 3, 5, 10, 20])
    s = b''.join(piece() for _ in range(n))
    if R.random() < 0.2: s += R.choice([b' ', b'\t', b'   ', b' \t'])
    return s
def plain_line():
    r = R.random()
    lead = R.choice([b'', b' ', b'      ', b'\t', b'     1'])
    body = b''
    for _ in range(R.choice([0, 1, 3, 8, 30])):
        x = R.random()
        if x < 0.5: body += word()
        elif x < 0.8: body += R.choice([b' ', b' = ', b'(', b')', b',', b'+', b'*', b'.', b'1', b'12ABC', b'\t'])
        elif x < 0.95: body += plain(R.randint(1, 80))
        elif x < 0.97: body += plain(R.randint(500, 3000))
        else: body += piece()
    if r < 0.3: body += R.choice([b' ', b'  ', b'\t', b' \t'])
    return lead + body
def make_plain():
    limit = R.choice([100, 1000, 3000, 9000, 20000, 70000])
    out = []; size = 0
    while size < limit:
        r = R.random()
        if r < 0.08: l = R.choice(DIRS[:8]) + R.choice([b'', b' ', b'  \t', b' junk'])
        elif r < 0.12: l = R.choice([b'#define A xx', b'#define X', b'#define F(x) x+x', b'#define LONG ' + plain(R.randint(1, 3000)), b'#undef A', b'#undef LONG', b'#define ABC 1', b'#undef ABC'])
        elif r < 0.14: l = line()
        else: l = plain_line()
        out.append(l); size += len(l) + 1
    data = b'\n'.join(out)
    if R.random() < 0.9: data += b'\n'
    return data
def make():
    if profile == 'plain': return make_plain()
    limit = R.choice([100, 1000, 3000, 9000, 20000, 70000, 140000])
    out = []; size = 0
    while size < limit:
        l = line(); out.append(l); size += len(l) + 1
    data = b'\n'.join(out)
    if R.random() < 0.8: data += b'\n'
    return data
def run(q, opts, slow=False):
    env = {'TMPDIR': W + '/tmp', 'PATH': '/usr/bin:/bin'}
    if slow: env['QRX_NO_SHORTCUTS'] = '1'
    p = subprocess.run([q, '-nologo'] + opts + ['a'], cwd=W, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=60, env=env)
    return p.stdout, p.stderr, p.returncode
os.makedirs(FIND, exist_ok=True)
W = W + '/s' + str(seed)
os.makedirs(W + '/tmp', exist_ok=True)
open(W + '/b', 'wb').write(HEADER)
found = 0
for k in range(count):
    data = make(); opts = R.choice(OPTS)
    open(W + '/a', 'wb').write(data)
    c = run(CUR, opts); s = run(CUR, opts, slow=True); r = run(CUR, ['-t=/dev/null', '-d'] + opts)
    if c != s or c != r:
        found += 1
        what = [n + '/' + run_name for run_name, other in (('no-shortcuts', s), ('traced', r))
                for n, x, y in zip(('stdout', 'stderr', 'status'), c, other) if x != y]
        name = f'{FIND}/s{seed}-{k}'
        open(name + '.in', 'wb').write(data)
        open(name + '.opts', 'w').write(' '.join(opts) + '\n' + ' '.join(what) + '\n')
        print('DIFF', name, opts, what, len(data), flush=True)
    if k % 500 == 0: print('done', k, 'found', found, flush=True)
print('end', count, 'found', found)
