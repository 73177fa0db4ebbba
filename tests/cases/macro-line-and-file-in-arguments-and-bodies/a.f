#define L __LINE__ __FILE__
#define id(x) x
id(__LINE__) L
