// Skipping throughput: screens a generated file of about 10 MB whose text
// lies almost entirely inside one #if 0 (fixed-form Fortran with comments,
// strings, nested conditionals and #include lines), and reports bytes/s.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_corpus.h"
#include "cpp/output.h"
#include "cpp/preprocessor.h"
#include "cpp/records.h"
#include "cpp/screen.h"
#include "cpp/startup.h"
#include "cpp/streams.h"
#include "toolkit/lex/lex.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"

using namespace qrx;

namespace {

// 10 shifted left by 20 is 10,485,760 bytes. It is a lower bound: the corpus adds whole rounds of
// lines, so the file overshoots by up to one round plus the tail.
constexpr size_t SKIP_BENCH_BYTES = 10u << 20;

// Each round must close the conditionals it opens. A spare #endif would end the enclosing #if 0
// early, and a missing one would leave it open at the end of the input.
const char* const skip_bench_lines[] = {
    "C     Fixed-form source: comment lines, labels and continuation marks\n",
    "      SUBROUTINE SOLVE(N, A, B, X, INFO)\n",
    "      IMPLICIT NONE\n",
    "      INTEGER N, INFO, I, J\n",
    "#  include <blas's.h>\n",
    "      DOUBLE PRECISION A(N,N), B(N), X(N), S\n",
    "#ifdef USE_BLAS\n",
    "      CALL DGESV(N, 1, A, N, IPIV, B, N, INFO)\n",
    "#elif defined(USE_LAPACK) && VERSION > 3\n",
    "      CALL DPOSV('U', N, 1, A, N, B, N, INFO)  /* packed */\n",
    "#else\n",
    "      DO 100 I = 1, N\n",
    "         S = 0.0D0\n",
    "         DO 90 J = 1, I - 1\n",
    "            S = S + A(I,J) * X(J) / 2.5E-3\n",
    "   90    CONTINUE\n",
    "         X(I) = (B(I) - S) / A(I,I)\n",
    "  100 CONTINUE\n",
    "#endif\n",
    "#define SOLVED 1\n",
    "      IF (INFO .NE. 0) WRITE (*,*) 'SOLVE: it''s singular, INFO=', INFO\n",
    "     &   , ' done'\n",
    "*     $Id: solve.F,v 1.4 $\n",
    "      RETURN\n",
    "      END\n",
};

void BM_SkipFalseGroup(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the file is then generated once and removed at normal exit.
    static const bench_corpus input("skip_bench", skip_bench_lines, SKIP_BENCH_BYTES,
                                    "      PROGRAM P\n#if 0\n", "#endif\n      END\n");
    static preprocessor pp;
    fe_initialize();
    lex_initialize();
    cpp_initialize(pp);
    FILE* sink = fopen("/dev/null", "w");
    if (sink == nullptr) abort();
    output_file = sink;
    si_stream stream = 0;
    if (si_lookup_stream(input.name.c_str(), &stream) != SI_OK) abort();
    for (auto _ : state) {
        // Opening and closing the stream fall inside the timed loop, so their cost is part of the
        // figure.
        if (si_open_stream(stream) != SI_OK) abort();
        file_incl_push(pp, "skip.F");
        lex_ruleset = LEX_FIRST_TOKEN_LEXER;
        cpp_output_init(pp);
        pp_token token;
        // Starts from zero in each iteration, so a pass that lets skipped text through aborts the
        // run instead of being timed.
        int tokens = 0;
        do {
            cpp_screen_token(pp, token);
            ++tokens;
        } while (token.kind != TOKEN_END_OF_FILE);
        // Only the lines around the group are passed on: PROGRAM, P, END and
        // the end of the input.
        if (tokens != 4 || pp.cond_top != nullptr) abort();
        si_close_stream();
        file_incl_pop(pp);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size));
    cpp_finish(pp);
    // Flushes while output_file is still the sink; output_file then returns to stdout before
    // fclose, so it never refers to a closed stream.
    cpp_output_flush();
    output_file = stdout;
    fclose(sink);
    lex_terminate();
    fe_terminate();
}

BENCHMARK(BM_SkipFalseGroup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
