#include "b.h"
after
