#include <a??/b.h>
#include "sp\
lit.h"
#include "q??=.h"
