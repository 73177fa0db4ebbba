/* plain
   header */
      p = 1
#if 1
   /* in group */ q = 2
#endif /* after endif */
