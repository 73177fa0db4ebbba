#define SAY(X) print *, X
#define angle ANGLE
program p
  character(len=*), parameter :: s = "90° angle – 😀"
  SAY("i–PI: 90° angle")   ! 90° angle
  SAY('é' // "😀")
end program p
