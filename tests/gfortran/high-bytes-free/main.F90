#define SAY(X) write (*, '(A)') X
#define angle ANGLE
program main
  implicit none
  character(len=*), parameter :: s = "90° angle"
  SAY("90° angle")
  SAY('i–PI ' // "😀")   ! 90° angle
  SAY(s)
end program main
