/* One token of plain text that differs from the one in b.h. */
A
