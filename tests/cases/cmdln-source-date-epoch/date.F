      D = __DATE__
      T = __TIME__
