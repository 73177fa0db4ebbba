// Character-level readers of an #include argument: its first significant
// character and the header name between its delimiters.
#pragma once

namespace qrx {

struct preprocessor;

// First character of an #include argument after blanks, splices and
// comments. SI_EOF_CHAR at the end of the file, the
// end character then consumed like any other, so the caller gives it back.
int cpp_include_first_char(preprocessor& pp);
// After the opening delimiter: reads the name into header_name up to the
// closing one (consumed), or up to a line end that it leaves unread.
void cpp_read_header_name(preprocessor& pp, bool angle);

}  // namespace qrx
