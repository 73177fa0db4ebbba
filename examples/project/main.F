C     Sample fixed-form program: reads nothing, prints a small report.
C     It's a test of comment lines with apostrophes, DATA tables and
C     sequence numbers in columns 73 to 80.
#define SQR(x) ((x)*(x))
#ifndef TITLE
#define TITLE 'Report'
#endif
      PROGRAM REPORT                                                    00000010
      USE STATS
      IMPLICIT NONE
#include "consts.h"
      DOUBLE PRECISION TABLE(NMAX)
      INTEGER I, N$COUNT
      CHARACTER*12 LABEL
      DATA TABLE / 1.0D0, 2.0D0, 3.0D0,                                 00000020
     &             4.0D0, 5.0D0 /
      N$COUNT = 0
      DO 10 I = 1, NMAX
         TABLE(I) = SCALE * TABLE(I)
         N$COUNT = N$COUNT + 1
   10 CONTINUE
      WRITE (*, '(A)') TITLE
      LABEL = 'mean' // ' is'
      WRITE (*, '(A, F8.3)') LABEL, MEAN(TABLE)
      WRITE (*, '(A, F8.3)') 'spread is', SPREAD_OF(TABLE)
      WRITE (*, '(A, F8.3)') 'square is', SQR(TABLE(2))
#ifdef VERBOSE
      WRITE (*, '(A, I3)') 'count is', N$COUNT
#endif
      END                                                               00000030
