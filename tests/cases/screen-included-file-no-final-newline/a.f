#include "b.h"
Y
