X
#
Y
#define Q
Z
