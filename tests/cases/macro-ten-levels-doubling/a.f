#define a b b
#define b c c
#define c d d
#define d e e
#define e f f
#define f g g
#define g h h
#define h i i
#define i j j
#define j k k
a
