#else
#elif 1
#endif
      x = 1
