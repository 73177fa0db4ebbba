#elif 1
#else
#endif
#if 1
A
#else
B
#elif 1
C
#else
D
#endif
E
