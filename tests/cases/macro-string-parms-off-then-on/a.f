#define S(x) "x"
#pragma (string_parms = TRUE)
#define T(x) "x" 'x'
S(a b) T(a b)
