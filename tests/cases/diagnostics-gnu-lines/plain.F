      Y = 2
#endif
