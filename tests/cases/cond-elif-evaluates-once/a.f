#if 0
A
#elif 1
B
#elif 1/0
C
#else
D
#endif
#if 1
E
#elif 1/0
F
#endif
G
