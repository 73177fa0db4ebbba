#include "h.h"
#include "missing.h"
      END
