#define f(x) [x]
#define g f
#define h(x) x
c text: blanks, comments and line ends may stand before the '(', and the
c comment is written once whether or not a '(' follows
      A = f /* c */ (1)
      B = f
(2)
      C = f /* d */ + 3
c after an expansion ends: line ends pass, a comment does not
      D = g
(4)
      E = g /* e */ (5)
c directive line: a comment passes, the line feed ends the look-ahead
#if h /* i */ (1)
      F = 6
#endif
#if h
(1)
      G = 7
#endif
