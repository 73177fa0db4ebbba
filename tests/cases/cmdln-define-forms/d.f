      A = DEBUG
      B = N
      C = E+1
      D = P
      G = F
