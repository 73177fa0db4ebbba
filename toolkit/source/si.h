// Source input: the stream table, positions and line map, and the input
// file stack with its ring buffer per open file. The lexer reads
// the reader state directly on its fast path; other scanners read in bulk
// through si_buffered_run and let the reader move its cursor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/runtime/fe_types.h"

namespace qrx {

// The ring of an open file, and the most a block read puts into it (but the
// first, which fills the whole ring). A line is cut in the bulk view only
// where a block read ends, so the ring is large; a block read leaves half
// the ring behind the read position for backing up.
inline constexpr int SI_BUFFER_SIZE = 32768;
inline constexpr int SI_READ_CHUNK = SI_BUFFER_SIZE / 2;
// A block read asks the file for its bytes in pieces laid out as in a ring
// of SI_PIECE_SPAN bytes: a first piece of SI_PIECE_SPAN bytes, then pieces
// of at most SI_READ_PIECE that never cross a multiple of SI_PIECE_SPAN. The
// end of each piece is a point where the length of the line is checked, so
// that a line too long is reported at the same point of reading whatever
// the ring's size, and the file sees the same reads.
inline constexpr int SI_PIECE_SPAN = 2048;
inline constexpr int SI_READ_PIECE = 1024;
static_assert(SI_BUFFER_SIZE % SI_PIECE_SPAN == 0 && SI_READ_CHUNK % SI_PIECE_SPAN == 0,
              "pieces never cross the ring's end or a block's");
// Files open at once (the main file and 20 nested inclusions); the include
// directive holds to it. The stack has one level more, for the reading level
// the message printer opens over them.
inline constexpr int SI_MAX_LEVELS = 21;
inline constexpr char SI_EOF_CHAR = 3;
// The longest column a line feed may stand at before the line is too long.
inline constexpr uint32_t SI_MAX_COLUMN = 65535;
// A text since the mark that wraps round the ring and is shorter than this
// is assembled in si_static_text; a longer one in a pool block.
inline constexpr int SI_STATIC_TEXT_SIZE = 512;

// Reader state of the stream being read. Invariants: *fill_end == NUL and
// *buffer_limit == NUL. The ring is [buffer_start, buffer_limit),
// SI_BUFFER_SIZE bytes for a file. Lines and columns count from 1; a NUL byte in the file
// occupies no column.
struct si_reader {
    char* buffer_start;
    char* buffer_limit;
    char* read_position;
    char* fill_end;
    char* back_up_limit;
    bool end_of_file;
    si_stream stream;
    uint32_t line;
    uint32_t column;
    int descriptor;
    char* mark_position;
    uint32_t mark_line;
    uint32_t mark_column;
    uint32_t lost_count;
    uint32_t saved_mark_line;
    uint32_t saved_mark_column;
    uint32_t saved_mark_nuls;  // NUL bytes just before the lost mark, at its column
    char* text_area;
};

extern si_reader si_state;
extern char si_static_text[SI_STATIC_TEXT_SIZE];

// Stream table, positions, line map.
si_result si_lookup_stream(const char* name, si_stream* stream);
si_result si_add_stream(const char* name, si_stream* stream);
const char* si_stream_name(si_stream stream);
const char* si_stream_base_name(si_stream stream);
bool si_position_after(si_position a, si_position b);
si_result si_include_stream(si_stream stream);
si_position si_line_to_position(uint32_t cumulative_line);
si_position si_map_position(si_position position);
const char* si_dir_name(const char* directory);

// Input file stack and character buffer.
si_result si_initialize();
si_result si_terminate();
si_result si_open_stream(si_stream stream);
si_result si_close_stream();
uint16_t si_file_depth();
// The stream read at a depth of the input file stack: 1 the file opened
// first, si_file_depth() the current one; 0 for a depth not in use.
si_stream si_level_stream(uint16_t depth);
// While quiet, reading reports nothing (NUL bytes, long lines, text after a
// Ctrl-Z): the message printer re-reads the sources so, for what it meets
// was reported when the run read it, or the file has changed since. Returns
// the previous setting.
bool si_set_quiet(bool quiet);
int si_get_char();
void si_refill();
si_result si_back_up(uint32_t n);
void si_mark(si_position* position);
void si_get_position(si_position* position);
void si_get_mark_position(si_position* position);
uint32_t si_text_length();
const char* si_text();
si_result si_set_position(si_position position);
// As si_set_position within the current stream, with the reader's 32-bit
// column (a position holds 16 bits).
si_result si_set_line_column(uint32_t line, uint32_t column);
// A place to read again from: the start of the token just read (the mark)
// with the reader's full line and column, so that a return lands exactly
// also past the column a si_position holds (a look-ahead that went back to a
// cut column would read the same token again, for ever).
struct si_place {
    si_stream stream;
    uint32_t line;
    uint32_t column;
};
si_place si_mark_place();
// Reading continues at the place (as si_set_position).
si_result si_return_to(const si_place& place);
// Reading at the mark whose text was lost from the ring (lost_count > 0): at
// its saved line and column and past the NUL bytes that stood just before it
// there (they take no column, so the line and column alone do not place it).
si_result si_move_to_lost_mark();
// Reading continues at the mark, where the current text begins: in the ring
// when it is still there, else read again from the file. The mark stays.
si_result si_back_to_mark();
// As si_get_char, but a NUL byte of the file is passed (reported as usual)
// and returned as 0 instead of being skipped, so that a reader counting
// bytes sees it: a line of NUL bytes is as long as it is.
int si_next_byte();
void si_line_too_long();

// Next character, advancing and counting: the fast path for the lexer and
// every other character reader. A NUL at the read position (end of the data,
// the ring's end, or a NUL byte in the file) goes to si_refill, which makes
// the next character available; then it is looked at again. A line feed
// adds a line and sets column 1, anything else adds a column. Returns the
// character as an unsigned value (SI_EOF_CHAR at the end of a file).
inline int si_next_char() {
    char c;
    while ((c = *si_state.read_position) == '\0') si_refill();
    ++si_state.read_position;
    if (c == '\n') {
        ++si_state.line;
        si_state.column = 1;
    } else {
        ++si_state.column;
    }
    return static_cast<unsigned char>(c);
}

// Makes the byte at the read position available without taking it: refills
// while a NUL stands there at the end of the data or of the ring, short of
// the end of input. Returns that byte; 0 is a NUL byte of the file, or the
// end of input once the end character has been taken.
char si_fill_to_byte();

// Bulk reading, for a scanner that classifies many bytes before it takes
// them: the bytes buffered at the read position, and two ways to pass over
// a part of them. The reader alone moves its cursor.

// The bytes from the read position up to the fill end, where a NUL stands,
// so that a scan may stop on it without a bound check. Empty (length 0)
// when nothing is buffered there: at the fill end, or behind it in the part
// of the ring kept for backing up; the caller then reads on by si_next_char
// or the lexer, which refill.
struct si_run {
    const unsigned char* bytes;
    size_t length;
};

inline si_run si_buffered_run() {
    const si_reader& r = si_state;
    const size_t length =
        r.read_position < r.fill_end ? static_cast<size_t>(r.fill_end - r.read_position) : 0;
    return {reinterpret_cast<const unsigned char*>(r.read_position), length};
}

// The line being read.
inline uint32_t si_line() {
    return si_state.line;
}

// Whether the byte n bytes on from the read position, on its line, stands
// within the longest column, so that a line feed there ends a line that is
// not too long.
inline bool si_within_line_limit(size_t n) {
    return si_state.column + n <= SI_MAX_COLUMN;
}

// Passes the first n bytes of the buffered run, which hold no line feed and
// no NUL: the column moves on by n.
inline void si_advance_in_line(size_t n) {
    si_state.read_position += n;
    si_state.column += static_cast<uint32_t>(n);
}

// Passes the first n bytes of the buffered run, which hold no line feed and
// no NUL, and the line feed after them: reading goes on at column 1 of the
// next line.
inline void si_advance_past_line_feed(size_t n) {
    si_state.read_position += n + 1;
    ++si_state.line;
    si_state.column = 1;
}

}  // namespace qrx
