#if 1/0
#endif
      x = 1
