#if 99999999999
#endif
#warning fine
      x = 1
