      x = 1
#if 1 +
      y = 2
#endif
