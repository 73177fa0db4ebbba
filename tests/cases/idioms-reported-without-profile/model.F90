#define D0 d0
#define E0 e0
#define CAT(a,b) a/**/b
#define WRAP(p) p, wrap_/**/p /**/ x/**/y
      x = 1.5D0 + 2D0
      y = 2.5D0 + 1E0
      z = CAT(a,b) WRAP(f) 0x1D0
