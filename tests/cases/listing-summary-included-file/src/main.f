      PROGRAM P
#include "defs.h"
#foo
      END
