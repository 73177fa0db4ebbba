      INTEGER N
      PARAMETER (N = LIMIT)
