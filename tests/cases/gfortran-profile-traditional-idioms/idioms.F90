#define D0 _qp
#define E0 e0
#define CAT(a,b) a/**/b
#define SPACED(a,b) a /**/b
#define TWICE(a) wrap_/**/a/**/_2
#define STR(x) 'x' "x"
#define f(x) x
#define KIND 8
#define NAME real
#define HALF 0.5D0 + 2D0
#define HALF 0.5D0 + 2D0
#define HEX 0x1D0
1.5D0 2D0 1.D0 1.5E0 0x1D0 1.5_D0 1.5e+D0 D0 1.5D00
HALF f(4D0) f(1.5_D0) HEX
#if HEX > 400
hex constant kept whole
#endif
CAT(ab,cd) SPACED(ab,cd) TWICE(name) CAT(+,x)
STR(foo)
f(1) ;f(2)f(3) &NAME& x
#pragma push_macro("KIND")
#undef KIND
#define KIND 4
inner KIND
#pragma push_macro("KIND")
#undef KIND
no KIND
#pragma pop_macro("KIND")
back KIND
#pragma pop_macro("KIND")
outer KIND
#pragma push_macro("NEVER")
#define NEVER 1
#pragma pop_macro("NEVER")
#pragma pop_macro("KIND")
NEVER KIND
#pragma push_macro(KIND)
#define CAT(a,b) a/**/b
#endif /* stray */
#if 1 /* kept */
c = 1 /* comment */ + 2
#endif /* end */
