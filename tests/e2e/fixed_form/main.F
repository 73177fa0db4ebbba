C     A fixed-form program with what columns and blanks depend on: labels,
C     continuation marks in column 6, tabs, trailing blanks, a sequence
C     field from column 73 and macros in the text.
#define SQUARE(x) ((x)*(x))
#include "consts.h"
      PROGRAM FIXED                                                     FIX00010
      INTEGER I, TOTAL   
	REAL R
      TOTAL = 0
      DO 10 I = 1, N
         TOTAL = TOTAL + SQUARE(I)
   10 CONTINUE
#if defined(VERBOSE) && LIMIT > 5
      WRITE (*, '(A,I8)') 'SUM OF SQUARES',                            FIX00020
     &      TOTAL
#else
      WRITE (*, *) TOTAL
#endif
*     A comment line starting with an asterisk   
#include <tail.h>
      END
