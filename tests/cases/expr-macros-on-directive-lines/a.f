#define ONE 1
#define F(x) (x + ONE)
#define ISDEF defined(ONE)
#if F(N) == 3 && defined N && defined(F)
A
#endif
#if ISDEF
B
#endif
#if F
C
#endif
#if F(1,2) == 2
D
#endif
