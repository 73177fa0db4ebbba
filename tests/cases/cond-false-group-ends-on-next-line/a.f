#if 0
#else
A
#endif
#ifdef NOTDEF
#elif 1
B
#endif
#ifndef __LINE__
#else
C
#endif
