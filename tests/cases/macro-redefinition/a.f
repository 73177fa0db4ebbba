#define A 1 + 2
#define A 1 + 2
#define A 1+2
#define H # x
#define H 2
#define E
#define E
      X = A H E;
