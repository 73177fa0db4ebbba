      /* One fixed-form assignment that takes its value from the name N. */
      I = N
