#define r r + 1
#define f(x) f(x)
#define g(x) [x]
r f(1) g(g(1))
