      X = 1
#include "consts.h"
      Y = N
