#define H1 "a.h"
#define H2 <b.h>
#define H3 < c.h >
#define EMPTY
#define F(x) x
#define H4 "a.h" x
#include H1
#include H2
#include H3
#include EMPTY "a.h"
#include F(<b.h>)
#include H1 junk
#include H4
