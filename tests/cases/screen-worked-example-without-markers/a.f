      X = 1
#define Y 2
      Z = Y
