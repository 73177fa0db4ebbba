#define ONE 1
#define TWO ONE
#line 4 "a.f" ONE
TWO
