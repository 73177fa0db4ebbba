      PROGRAM P
#pragma nothing
#include "sub/a_header_name_longer_than_twenty.h"
#include "missing.h"
#error
#endif
      END
