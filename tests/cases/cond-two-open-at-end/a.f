#if 1
A
#if 0
B
