/* One token of plain text that differs from the one in a.h. */
B
