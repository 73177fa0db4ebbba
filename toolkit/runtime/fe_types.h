// Types shared by every toolkit module and the preprocessor: stream handles,
// source positions, source-input status codes, text handles and severities.
// Kept in one small header so that no module has to include another's
// interface just to name a position or a handle.
#pragma once

#include <cstdint>

namespace qrx {

// Longest file name the toolkit and the driver handle, terminator included.
inline constexpr int FE_NAME_MAX = 1024;

// Handle of a source file in the stream table: 0 the null stream, 1 standard
// input, 2 and above files registered by name. Never reused.
using si_stream = uint16_t;

// Line numbers are 32 bits so that files past line 65535 keep exact markers,
// message positions and __LINE__; columns and streams stay 16 bits.
struct si_position {
    uint32_t line;
    uint16_t column;
    uint16_t stream;
};

// A message without a source position carries this (every field all-ones).
inline constexpr si_position si_null_position = {UINT32_MAX, UINT16_MAX, UINT16_MAX};

inline bool si_is_null_position(const si_position& p) {
    return p.line == UINT32_MAX && p.column == UINT16_MAX && p.stream == UINT16_MAX;
}

// Result of the source-input operations, 0 for success.
using si_result = uint16_t;
enum : si_result {
    SI_OK = 0,
    SI_CANT_OPEN = 2,
    SI_BAD_STREAM = 3,
    SI_STACK_EMPTY = 4,
    SI_TABLE_FULL = 5,
    SI_NOT_FOUND = 7,
    SI_SEEK_FAILED = 9,
    SI_CANT_BACK_UP = 10,
    SI_NOT_INITIALIZED = 12,
    SI_NULL_NAME = 15,
    SI_STACK_FULL = 16,         // every level of the input file stack in use
    SI_NOT_REGULAR = 17,        // a FIFO, device or other file that is not regular
    SI_PERMISSION_DENIED = 18,  // the file exists but may not be read
};

// Index of an interned spelling; 0 is the null handle. 32 bits wide so that
// a file with many distinct spellings does not exhaust the table.
using text_handle = int32_t;

// 0 no error, 1 information, 2 warning, 3 error, 4 fatal error,
// 5 system error, 6 assertion violation.
using msg_severity = int8_t;
enum : msg_severity {
    MSG_NO_ERROR = 0,
    MSG_INFORMATION = 1,
    MSG_WARNING = 2,
    MSG_ERROR = 3,
    MSG_FATAL_ERROR = 4,
    MSG_SYSTEM_ERROR = 5,
    MSG_ASSERTION = 6,
};

}  // namespace qrx
