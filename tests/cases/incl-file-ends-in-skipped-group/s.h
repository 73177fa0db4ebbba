/*
 * Opens a skipped group that lasts to the file's end, so x is never output.
 */
#if 0
x
