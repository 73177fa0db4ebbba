#ifndef G
#define G
/* guard */
#endif
