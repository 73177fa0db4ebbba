// The process-wide streams that the command line sets and the driver, the
// output and the listing read.
#pragma once

#include <cstdio>

namespace qrx {

// Streams set by the command line, read by the driver and the output.
extern FILE* output_file;  // preprocessed text; standard output by default
extern FILE* list_file;    // listing, or none
extern FILE* trace_file;   // standard error unless a trace file was opened

}  // namespace qrx
