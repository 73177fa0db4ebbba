#if 1                                                                   00000010
      X = 1
#endif
