/* Gives its own line of text before that of c.h. */
B
#include "c.h"
