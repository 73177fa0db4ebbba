  /* Declares default integers for the specification part of an including unit. */
  integer :: first_value
  integer :: broken = 
