#include "inc.h"
      D = __DATE__ // __TIME__
      F = __FILE__
#error at line 4
