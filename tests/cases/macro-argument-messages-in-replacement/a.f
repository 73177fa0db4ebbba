#define f(x,y) <x|y>
#define few f(1)
#define many f(1,2,3)
#define open1 f(1
#define w(a) a
few many w(open1)
