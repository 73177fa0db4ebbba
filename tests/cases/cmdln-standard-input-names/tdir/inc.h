      /* Assigns a quoted string that names the directory holding this header. */
      I = 'temporary directory'
