#define
#define 3 x
#define defined 1
#define __LINE__ 1
#define f(a,) 1
#define g(a b) 1
#define h(a,a) 1
#define k(a
#define H # x
#define P ## x
#define Q x ##
#undef __FILE__
#undef NOT_DEFINED
