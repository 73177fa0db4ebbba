! gfortran's messages on text written by qrx --gfortran point at the source
! lines: after an include searched beside this file, after a comment pasted
! body and a push_macro, and after a multi-line comment on a directive line.
#define NAME(p) p/**/_value
program main
  implicit none
#include "decls.h"
#pragma push_macro("NAME")
#undef NAME
#define NAME(p) p
  integer :: NAME(count)
#pragma pop_macro("NAME")
  NAME(first) = 1
#ifdef __GFORTRAN__ /* a comment
  that runs on */
  undeclared_in_gfortran = 2
#endif
  count = NAME(missing)
end program main
