#if 1
A
#else junk
B
#endif junk
C
