#define f(x) [x]
#define m f(1
#define g f
m 2)+
g
(3) m 4
