      L = __LINE__
