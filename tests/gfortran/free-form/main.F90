program main
  implicit none
#include "kinds.h"
#define SQUARE_FILE <square.inc>
  integer :: i
  real(wp) :: s
  s = 0.0_wp
  do i = 1, 4
    s = s + square(real(i, wp))
  end do
  write (*, '(A,F6.1)') 'SUM', s
contains
#include SQUARE_FILE
end program main
