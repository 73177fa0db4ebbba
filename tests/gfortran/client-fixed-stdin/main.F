#include "CPP_OPTIONS.h"
C     ==================================================================
C     A fixed-form model driver whose Makefile runs every source through
C     the preprocessor on standard input, with its headers in the build
C     directory: kinds from _RL, exponents from _d, options from
C     CPP_OPTIONS.h, comments after the directives that close options.
C     ==================================================================
      PROGRAM OCEAN
      IMPLICIT NONE
#include "SIZE.h"
      _RL theta(Nx)
      _RL dt
      INTEGER i
      dt = 1.5 _d 0
      DO i = 1, Nx
        theta(i) = dt * i
      ENDDO
#ifdef ALLOW_DIAGNOSTICS
      WRITE(*,'(A,F8.3)') 'diag sum ', SUM(theta)
#endif /* ALLOW_DIAGNOSTICS */
#ifndef ALLOW_TIDES
      WRITE(*,'(A)') 'no tides'
#else  /* ALLOW_TIDES */
      WRITE(*,'(A)') 'tides'
#endif /* ALLOW_TIDES */
      WRITE(*,'(A,I0)') 'kind ', KIND(dt)
      END
