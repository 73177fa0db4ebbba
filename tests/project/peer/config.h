#ifndef CONFIG_H
#define CONFIG_H
! Build configuration shared by the solver's units; guarded, so that
! including it twice is harmless.
#ifndef NDIM
#define NDIM 2
#endif
#if defined(SINGLE)
#define WP_KIND 4
#else
#define WP_KIND 8
#endif
#define LAMBDA 0.5_wp
#define RATE(v) (-(v) * LAMBDA)
#define CLAMP(x, lo, hi) min(max(x, lo), hi)
#undef CHECK_LEVEL
#define CHECK_LEVEL (NDIM * 2 - 1)
#if CHECK_LEVEL > 4 || defined(VERBOSE)
#define TRACE_ON 1
#endif
#endif
