C     Fixed-form unit with a lookup table whose size and contents depend
C     on the build; it's the kind of file that old codes keep in one piece.
#include "config.h"
#define NPTS 4
      SUBROUTINE TABLE(Y)
      IMPLICIT NONE
      INTEGER, PARAMETER :: WP = WP_KIND
      REAL(WP) Y(NPTS), T(NPTS)
      INTEGER K
#if NDIM > 1 && !defined(FLAT)
      DATA T / 0.0_wp, 0.25_wp,
     &         0.5_wp, 1.0_wp /
#else
      DATA T / NPTS*0.0_wp /
#endif
      DO 20 K = 1, NPTS
         Y(K) = CLAMP(T(K) * LAMBDA, 0.0_wp, 1.0_wp)
   20 CONTINUE
      WRITE (*, '(A, 4F6.2)') 'table' // ':', Y
      END
