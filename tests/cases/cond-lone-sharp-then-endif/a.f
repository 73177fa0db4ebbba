#if 0
#
endif
A
#endif
B
