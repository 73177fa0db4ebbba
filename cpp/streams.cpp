// The process-wide streams that the command line sets and the
// driver, the output and the listing read.
#include "cpp/streams.h"

namespace qrx {

FILE* output_file = stdout;
FILE* list_file = nullptr;
FILE* trace_file = stderr;

}  // namespace qrx
