/* Fixes Nx at 4 as a compile-time constant for including units. */
C     Grid size.
      INTEGER Nx
      PARAMETER ( Nx = 4 )
