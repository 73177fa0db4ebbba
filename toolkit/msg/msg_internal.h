// Internal interface between the halves of the message system: the stored
// message record and the shared module state, the parameter save area, and
// the two printed forms of one message. Not for use outside toolkit/msg.
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolkit/msg/msg.h"
#include "toolkit/runtime/fe_types.h"

namespace qrx {

inline constexpr int MSG_PARAM_COUNT = '~' - '!' + 1;  // one slot per printable character
inline constexpr int MSG_EXPAND_SIZE = 1000;           // expansion buffer, NUL included
inline constexpr int MSG_LINE_WIDTH = 72;
inline constexpr int MSG_CONTINUATION_INDENT = 6;

struct msg_record {
    char* text;
    char* second;
    msg_severity severity;
    si_position position;
    uint8_t printed;
    msg_record* next;
    // Where the message belongs in a GNU line: its position, or for a message
    // without one the place the run had reached when it was reported.
    si_position place;
};

struct msg_param_slot {
    char* value;  // pool copy, or null for an empty slot
    uint32_t length;
};

// Module state shared by reporting and printing.
struct msg_module_state {
    msg_record* head = nullptr;
    uint32_t total = 0;
    uint32_t severity_count[MSG_ASSERTION + 1] = {};
    bool exit_handler_added = false;
    const char* line_format = nullptr;
    msg_style style = msg_style::SUMMARY;
    const char* command_line_name = "<command line>";  // stream 0 in GNU lines
    uint16_t lines_printed = 0;   // newlines written by the printers, for paging
    si_stream header_stream = 0;  // stream and output of the last file header
    FILE* header_output = nullptr;
    msg_param_slot params[MSG_PARAM_COUNT] = {};
    char expansion[MSG_EXPAND_SIZE] = {};
};

extern msg_module_state msg_state;

// The default message line format.
inline constexpr const char* MSG_DEFAULT_LINE_FORMAT = "** %s %i%l: %t.\n";

// Severity letter ('N' .. 'A'), or '?' outside 0..6.
char msg_severity_letter(msg_severity severity);

// Parameter slots and the expansion buffer, set aside while messages are
// printed (the listing form fills slots of its own).
struct msg_saved_params {
    msg_param_slot params[MSG_PARAM_COUNT];
    char expansion[MSG_EXPAND_SIZE];
};
void msg_save_params(msg_saved_params* saved);
void msg_restore_params(const msg_saved_params* saved);

// True when the position names a real stream (neither 0 nor 65535).
inline bool msg_has_stream(const si_position& p) {
    return p.stream != 0 && p.stream != UINT16_MAX;
}

// Location text of a message (" on line N in file" by default), empty for a
// message without a stream; written into buffer (NUL-terminated, cut to fit).
void msg_location_text(const msg_record* m, char* buffer, size_t size);

// The two printed forms of one stored message; both set its printed flag and
// add the newlines written to lines_printed.
void msg_write_plain(FILE* out, msg_record* m);
void msg_write_listing_form(FILE* out, msg_record* m);

// Every selected message, in list order, as one GNU line each.
void msg_write_gnu_lines(FILE* out, bool all);

// Location format kept by the printers (format 8).
const char* msg_location_format();

}  // namespace qrx
