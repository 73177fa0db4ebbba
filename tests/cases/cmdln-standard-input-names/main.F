#include "inc.h"
      F = __FILE__
#error stop here
