      PROGRAM MAIN
#include "params.h"
#include "params.h"
      INTEGER I, TOTAL
      TOTAL = 0
      DO 10 I = 1, N
         TOTAL = TOTAL + I
   10 CONTINUE
#ifdef VERBOSE
      WRITE (*, '(A)') 'VERBOSE'
#endif
      WRITE (*, '(A,I4)') 'TOTAL', TOTAL
#include <tail.h>
      END
