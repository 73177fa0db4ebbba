/*
 * Gives its text once; a second inclusion finds G defined and yields nothing.
 */
#ifndef G
#define G
guarded
#endif
