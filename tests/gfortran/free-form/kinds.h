  /* Sets wp to the kind of a double precision literal. */
  integer, parameter :: wp = kind(1.0d0)
