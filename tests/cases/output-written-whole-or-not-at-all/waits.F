      A
#include "f"
      C
