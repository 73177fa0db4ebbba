#include <h.h>
#include <e.h>
