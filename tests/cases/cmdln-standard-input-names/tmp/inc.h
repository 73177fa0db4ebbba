      /* Assigns the same quoted string as the header in tdir does. */
      I = 'temporary directory'
