      /* The same single PARAMETER statement as the header under expected_files. */
      PARAMETER (N=1)
