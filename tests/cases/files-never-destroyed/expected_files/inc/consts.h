      /* Fixes the Fortran constant N at 1 with a PARAMETER statement. */
      PARAMETER (N=1)
