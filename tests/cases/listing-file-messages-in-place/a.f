      PROGRAM P
#foo
      X = 1
#ifndef 3 x
      Y = 2
#endif
      END /* open
