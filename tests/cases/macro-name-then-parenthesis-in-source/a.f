#define f(x) x+1
#define g f
      Y = g(2)
#define N 10
      Z = N+1
#define E
      W=E;
