#include "h.h"
      END
