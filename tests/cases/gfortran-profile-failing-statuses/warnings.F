#if 1/0
#endif
#if 99999999999
#endif
#warning fine
      x = 1
