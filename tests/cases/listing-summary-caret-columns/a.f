	#	foo	bar
#ifndef 3	x
#endif
      X = 1
#if 1 +
#endif
