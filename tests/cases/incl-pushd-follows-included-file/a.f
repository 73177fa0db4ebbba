#include "sub/b.h"
#include "c.h"
