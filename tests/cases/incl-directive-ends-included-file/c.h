/* One line of plain text, reached through b.h beside it. */
C
