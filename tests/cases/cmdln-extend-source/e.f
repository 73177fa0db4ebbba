#undef A                                                                       junk
      X = 1
