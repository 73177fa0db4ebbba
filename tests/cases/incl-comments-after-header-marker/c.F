      x=1
#include "g.h"
      y=2
#include "g.h"
#include "p.h"
/* main */
      z=3
