#!/usr/bin/env python3
"""Deterministic corpora for the end-to-end benchmark.

gen_corpus.py KIND MEGABYTES OUT_DIR writes OUT_DIR/KIND.F (and the headers it
includes). The text is built from ten 1 MB units, each from its own seed, used
in turn, so a larger file is the smaller one's units repeated and the same
arguments always give the same bytes. Kinds: fixed, free, macro, if0, names.
"""
import os
import random
import sys

UNIT = 1 << 20
UNITS = 10


def vocabulary(rng, count):
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    names = set()
    while len(names) < count:
        n = rng.randint(1, 7)
        name = rng.choice(letters) + "".join(rng.choice(letters + "0123456789_") for _ in range(n))
        names.add(name)
    return sorted(names)


WORDS = ("the value of this array is computed from the grid and stored for later use "
         "in each step we update boundary cells then the interior solve converges").split()


class Writer:
    """Builds one unit: statements, comments and balanced directive groups."""

    def __init__(self, seed, free_form, macros=False):
        self.rng = random.Random(seed)
        self.seed = seed
        self.defines = 0
        self.names = vocabulary(random.Random(7), 3000)
        self.free = free_form
        self.macros = macros
        self.lines = []
        self.size = 0
        self.depth = 0

    def emit(self, line):
        self.lines.append(line)
        self.size += len(line) + 1

    def name(self):
        return self.rng.choice(self.names)

    def number(self):
        r = self.rng.random()
        if r < 0.4:
            return str(self.rng.randint(0, 999))
        if r < 0.7:
            return "%d.%dD0" % (self.rng.randint(0, 99), self.rng.randint(0, 999))
        return "%d.%de-3" % (self.rng.randint(0, 9), self.rng.randint(0, 99))

    def operand(self):
        r = self.rng.random()
        if self.macros and r < 0.35:
            return self.rng.choice((
                "SQR(%s)" % self.name(), "IDX(I, %s)" % self.name(), "NX", "NY",
                "MAX2(%s, %s)" % (self.name(), self.number()), "SQR(IDX(I, J))",
                "CLAMP(%s, LO, HI)" % self.name(), "DP"))
        if r < 0.5:
            return self.name()
        if r < 0.75:
            return self.number()
        return "%s(%s, %s)" % (self.name(), self.name(), self.rng.choice(("I", "J", "K+1")))

    def expression(self, terms):
        out = self.operand()
        for _ in range(terms):
            out += self.rng.choice((" + ", " - ", "*", " * ", "/", "**2 + ")) + self.operand()
        return out

    def comment_text(self):
        return " ".join(self.rng.choice(WORDS) for _ in range(self.rng.randint(2, 10)))

    def statement(self):
        r = self.rng.random()
        if r < 0.55:
            return "%s = %s" % (self.name(), self.expression(self.rng.randint(1, 4)))
        if r < 0.7:
            return "CALL %s(%s, %s, 'text %s')" % (self.name(), self.name(), self.number(),
                                                  self.rng.choice(WORDS))
        if r < 0.8:
            return "IF (%s .GT. %s) THEN" % (self.name(), self.number())
        if r < 0.88:
            return "DO %d I = 1, %s" % (self.rng.randint(10, 99), self.name())
        if r < 0.94:
            return "WRITE(6, *) 'value', %s" % self.name()
        return "END IF"

    def text_line(self):
        r = self.rng.random()
        if self.free:
            indent = " " * self.rng.choice((2, 4, 4, 6, 8, 10))
            if r < 0.08:
                self.emit(indent + "! " + self.comment_text())
            elif r < 0.12:
                self.emit("")
            elif r < 0.22:
                self.emit(indent + "%s = %s + &" % (self.name(), self.expression(2)))
                self.emit(indent + "    & %s" % self.expression(2))
            elif r < 0.3:
                self.emit(indent + "real(dp) :: %s, %s(%d), %s" % (self.name(), self.name(),
                                                                 self.rng.randint(1, 99), self.name()))
            else:
                line = indent + self.statement()
                if self.rng.random() < 0.2:
                    line += "  ! " + self.comment_text()
                self.emit(line)
            return
        if r < 0.08:
            self.emit(self.rng.choice("Cc*") + "     " + self.comment_text())
        elif r < 0.11:
            self.emit("!     " + self.comment_text())
        elif r < 0.15:
            self.emit("")
        elif r < 0.25:
            self.emit("      " + self.cut(self.statement(), 66))
            self.emit("     &  " + self.cut(self.expression(2), 64))
        else:
            label = "%5d " % self.rng.randint(10, 99) if self.rng.random() < 0.05 else "      "
            self.emit(label + self.cut(self.statement(), 66))

    def cut(self, text, width):
        # Fixed-form statements end at column 72; macro calls are never cut,
        # since a call left open would take the following lines as arguments.
        return text if self.macros else text[:width]

    def directive_group(self):
        r = self.rng.random()
        macro = self.rng.choice(("USE_MPI", "DEBUG", "HAVE_FFT", "NX", "DOUBLE"))
        if r < 0.35:
            self.emit("#ifdef " + macro)
        elif r < 0.6:
            self.emit("#ifndef " + macro)
        elif r < 0.85:
            self.emit("#if defined(%s) && NX > %d" % (macro, self.rng.randint(1, 200)))
        else:
            self.emit("#if (NX * 2 + %d) / 3 > NY" % self.rng.randint(0, 400))
        self.depth += 1
        for _ in range(self.rng.randint(3, 15)):
            self.body_line()
        if self.rng.random() < 0.4:
            self.emit("#else")
            for _ in range(self.rng.randint(2, 8)):
                self.body_line()
        self.emit("#endif")
        self.depth -= 1

    def body_line(self):
        r = self.rng.random()
        if r < 0.03 and self.depth < 3:
            self.directive_group()
        elif r < 0.035:
            self.emit("#include \"inc%d.h\"" % self.rng.randint(1, 4))
        elif r < 0.04:
            # A fresh name each time: redefinitions would be diagnosed, and the
            # run stops after a fixed number of warnings.
            self.defines += 1
            self.emit("#define D%d_%d %s" % (self.seed, self.defines, self.number()))
        elif r < 0.042:
            self.emit("#undef %s" % self.name())
        else:
            self.text_line()

    def unit(self, prologue):
        for line in prologue:
            self.emit(line)
        while self.size < UNIT:
            self.body_line()
        return "\n".join(self.lines) + "\n"


MACRO_DEFS = [
    "#define NX 100", "#define NY 50", "#define DP kind(1.0d0)",
    "#define SQR(x) ((x)*(x))", "#define IDX(i, j) ((i) + NX*((j) - 1))",
    "#define MAX2(a, b) merge(a, b, a > b)", "#define CLAMP(x, lo, hi) min(max(x, lo), hi)",
    "#define LO 0", "#define HI NX",
]


def headers(out_dir, free_form):
    for i in range(1, 5):
        w = Writer(1000 + i, free_form)
        for _ in range(6):
            w.text_line()
        with open(os.path.join(out_dir, "inc%d.h" % i), "w") as f:
            f.write("\n".join(w.lines) + "\n")
    with open(os.path.join(out_dir, "guard.h"), "w") as f:
        f.write("#ifndef GUARD_H\n#define GUARD_H\n" + "\n".join(MACRO_DEFS) + "\n#endif\n")


def units(kind):
    free_form = kind == "free"
    prologue = ["#include \"guard.h\""]
    if kind == "macro":
        prologue = MACRO_DEFS
    return [Writer(100 * UNITS * ord(kind[0]) + i, free_form, kind == "macro").unit(prologue)
            for i in range(UNITS)]


def names_file(count):
    # Two distinct spellings on each line, built from the line's number.
    lines = []
    for n in range(count // 2):
        lines.append("      V%07dX = W%07dY" % (n, n))
    return "\n".join(lines) + "\n"


def main():
    kind, megabytes, out_dir = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, kind + ".F")
    if kind == "names":
        # 500 000 distinct spellings for the full size, in proportion below it.
        with open(path, "w") as f:
            f.write(names_file(500000 * megabytes // 100))
        return
    headers(out_dir, kind == "free")
    parts = units("fixed" if kind == "if0" else kind)
    with open(path, "w") as f:
        if kind == "if0":
            f.write("#if 0\n")
        for i in range(megabytes):
            f.write(parts[i % UNITS])
        if kind == "if0":
            f.write("#endif\n      END\n")


if __name__ == "__main__":
    main()
