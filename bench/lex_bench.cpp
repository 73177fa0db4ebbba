// Lexer throughput: scans a generated fixed-form Fortran file of about 12 MB
// (blanks, comment lines, names, numbers, strings with doubled apostrophes,
// directives) through source input, token by token, and reports bytes/s.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_corpus.h"
#include "toolkit/lex/lex.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"

using namespace qrx;

namespace {

// Times complete scans of one generated file, with the toolkit and then the lexer started before
// the timed loop and stopped in reverse order after it. Each iteration opens the same stream,
// pulls tokens until the end-of-file kind arrives and closes the stream again. The token total
// runs over all iterations and becomes a rate beside the byte throughput.
constexpr size_t LEX_BENCH_BYTES = 12u << 20;

// No preprocessor runs here, so directive lines are only tokens and the text of both branches is
// scanned.
const char* const lex_bench_lines[] = {
    "C     Fixed-form source: comment lines, labels and continuation marks\n",
    "      SUBROUTINE SOLVE(N, A, B, X, INFO)\n",
    "      IMPLICIT NONE\n",
    "      INTEGER N, INFO, I, J\n",
    "      DOUBLE PRECISION A(N,N), B(N), X(N), S\n",
    "#ifdef USE_BLAS\n",
    "      CALL DGESV(N, 1, A, N, IPIV, B, N, INFO)\n",
    "#else\n",
    "      DO 100 I = 1, N\n",
    "         S = 0.0D0\n",
    "         DO 90 J = 1, I - 1\n",
    "            S = S + A(I,J) * X(J) / 2.5E-3\n",
    "   90    CONTINUE\n",
    "         X(I) = (B(I) - S) / A(I,I)\n",
    "  100 CONTINUE\n",
    "#endif\n",
    "      IF (INFO .NE. 0) WRITE (*,*) 'SOLVE: it''s singular, INFO=', INFO\n",
    "     &   , ' done'\n",
    "*     $Id: solve.F,v 1.4 $\n",
    "      RETURN\n",
    "      END\n",
};

void BM_LexFixedForm(benchmark::State& state) {
    // Static, because the library may call this function several times while settling the
    // iteration count; the file is then written once.
    static const bench_corpus input("lex_bench", lex_bench_lines, LEX_BENCH_BYTES);
    fe_initialize();
    lex_initialize();
    si_stream stream = 0;
    if (si_lookup_stream(input.name.c_str(), &stream) != SI_OK) abort();
    int64_t tokens = 0;
    for (auto _ : state) {
        // Reopened in each iteration, so the cost of opening is part of the measured time.
        if (si_open_stream(stream) != SI_OK) abort();
        token_kind kind;
        si_position position;
        do {
            lex_next_token(&kind, &position);
            benchmark::DoNotOptimize(position);
            ++tokens;
        } while (kind != TOKEN_END_OF_FILE);
        si_close_stream();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size));
    // kIsRate divides the total by the measured time, giving tokens per second.
    state.counters["tokens"] =
        benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    lex_terminate();
    fe_terminate();
}

BENCHMARK(BM_LexFixedForm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
