  /* Declares and sets an integer inside whatever program unit includes it. */
  integer :: a
  a = 1
  b = 2
