program main
  implicit none
#include "kinds.fh"
  real(wp) :: a
#include "errq.fh"
  a = 1
#include "errq.fh"
  b = 2
end program main
