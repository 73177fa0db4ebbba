      /* Prints TAIL from the spot where the text is included. */
      WRITE (*, '(A)') 'TAIL'
