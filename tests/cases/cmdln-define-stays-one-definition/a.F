#if defined(B)
      B = B
#endif
      A = A
