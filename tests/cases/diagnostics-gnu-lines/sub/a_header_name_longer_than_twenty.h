      /* One fixed-form assignment, then a directive name that standard C lacks. */
      X = 1
#foo bar
