#if 0
#include <it's.h>
#include <sys/*.h>
#endif
A
#if 0
*/
#endif
B
