#if 1
      X = 1 /* open
