#ifdef 3
A
#endif
#ifndef 3 x
B
#endif
