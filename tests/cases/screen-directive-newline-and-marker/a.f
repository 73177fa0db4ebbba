#define A
#define B
   X
