#include "sub/guarded.h"
#include "x.h"
#include "sub/guarded.h"
#ifdef NEVER
#include "skipped.h"
#endif
#include "inc/x.h"
#include "last.h"
      END
