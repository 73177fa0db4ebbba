      X = 1
#define Y
      Z = 2
