#if 0
#if garbage(
#elif 1/0
#else junk
#endif
#bogus
#define X
#line x
#error e
#10 "x"
#endif
#ifdef X
no
#else
yes
#endif
