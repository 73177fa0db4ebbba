/* One bare token as text, with no directive around it. */
A
