/* Declares constants local to each including program unit; defining DOUBLE_SCALE makes SCALE 2.0D0
   instead of 1.0D0. */
C     Parameters shared by every unit of the sample program.
      INTEGER NMAX
      PARAMETER (NMAX = 5)
      DOUBLE PRECISION SCALE
#ifdef DOUBLE_SCALE
      PARAMETER (SCALE = 2.0D0)
#else
      PARAMETER (SCALE = 1.0D0)
#endif
