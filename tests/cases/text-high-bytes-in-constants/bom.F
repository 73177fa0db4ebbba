#define B 1
#if B
      s = "böm"
#endif
