      /* Three fixed-form INTEGER declarations, followed by a directive unknown to standard C. */
      INTEGER N
      INTEGER M
      INTEGER K
#bar
