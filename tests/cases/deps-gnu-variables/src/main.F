#include "user.h"
#include <sys.h>
#include <env.h>
      END
