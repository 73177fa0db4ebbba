      /* Computes R from PI and prints it eight columns wide with three decimals. */
      R = 1.5 * PI
      WRITE (*, '(F8.3)') R
