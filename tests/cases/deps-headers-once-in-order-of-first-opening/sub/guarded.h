/*
 * Includes nested.h and then assigns G, once only, because GUARDED stays defined.
 */
#ifndef GUARDED
#define GUARDED
#include "nested.h"
      G = 1
#endif
