// Source input: the stream table, positions and line map, and the input
// file stack with its 2048-byte ring buffer per open file. The lexer reads
// the reader state directly on its fast path.
#pragma once

#include <cstdint>

#include "toolkit/runtime/fe_types.h"

inline constexpr int SI_BUFFER_SIZE = 2048;
inline constexpr int SI_READ_CHUNK = 1024;
inline constexpr int SI_MAX_LEVELS = 21;
inline constexpr char SI_EOF_CHAR = 3;

// Reader state of the stream being read. Invariant: *fill_end == NUL.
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
    char* text_area;
};

extern si_reader si_state;

// Stream table, positions, line map.
si_status si_lookup_stream(const char* name, si_stream* stream);
si_status si_add_stream(const char* name, si_stream* stream);
const char* si_stream_name(si_stream stream);
const char* si_stream_base_name(si_stream stream);
bool si_position_after(si_position a, si_position b);
int si_include_stream(si_stream stream);
si_position si_line_to_position(uint32_t cumulative_line);
si_position si_map_position(si_position position);
const char* si_dir_name(const char* directory);

// Input file stack and character buffer.
si_status si_initialize();
si_status si_terminate();
si_status si_open_stream(si_stream stream);
si_status si_close_stream();
uint16_t si_file_depth();
int si_get_char();
void si_refill();
si_status si_back_up(uint32_t n);
void si_mark(si_position* position);
void si_get_position(si_position* position);
void si_get_mark_position(si_position* position);
uint32_t si_text_length();
const char* si_text();
si_status si_set_position(si_position position);
void si_line_too_long();
