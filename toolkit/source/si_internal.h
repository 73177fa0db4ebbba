// Internal interface between the two halves of source input: the stream
// table (si_stream.cpp) and the input file stack and reader (si_reader.cpp).
// Not for use outside toolkit/source.
#pragma once

#include <cstdint>

#include "toolkit/runtime/fe_types.h"

namespace qrx {

struct si_stream_entry {
    const char* name;       // file name as registered (a pool copy; static for 0 and 1)
    const char* base_name;  // points into name, just after its last '/'
    int descriptor;         // host descriptor; -1 until opened, 0 for standard input
    int open_count;         // input levels reading this stream (kept by the reader)
};

// Creates the table with handles 0 and 1 (called by si_initialize).
void si_streams_create();
// Releases the table and the names (called by si_terminate after the
// reader has closed every descriptor still open).
void si_streams_release();
// True between si_streams_create and si_streams_release.
bool si_streams_started();
// Entry of a handle; the caller has checked it against si_highest_stream().
si_stream_entry* si_stream_entry_of(si_stream stream);
si_stream si_highest_stream();

}  // namespace qrx
