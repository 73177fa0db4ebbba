#define pl(x) x+
#define neg(x) -x
      A = pl(+) neg(-1) pl(1)1
