#define N 30
#define F "y.f"
#define NF 30 "y.f"
#define NF2 30 "y.f" X
#define E
#line N F
__LINE__ __FILE__
#line NF
__LINE__ __FILE__
#line N "z.f"
__LINE__ __FILE__
#line E 50
__LINE__ __FILE__
#line NF2
__LINE__ __FILE__
