program main
  implicit none
#include "bad.h"
  c = 3
end program main
