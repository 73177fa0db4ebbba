#include "h.h"
#include <h.h>
