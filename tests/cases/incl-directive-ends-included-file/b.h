/* Gives one line of text, then ends by including c.h. */
B
#include "c.h"
