#include "s.h"
hidden
#endif
shown
