// Messages: the fixed catalogue, parameter slots and their expansion,
// severities and limits, position-ordered storage of reported messages, and
// their printing (summary on standard error and the listing file).
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolkit/runtime/fe_types.h"

namespace qrx {

// Catalogue entry numbers; each equals the entry's index in the catalogue.
enum msg_number : uint16_t {
    MSG_NO_MESSAGE = 0,
    MSG_MANYFILES = 1,
    MSG_BADLIST = 2,
    MSG_NOFILE = 3,
    MSG_BADDEBUG = 4,
    MSG_BADTRACE = 5,
    MSG_UNREC = 6,
    MSG_NOINPUT = 7,
    MSG_EOF = 8,
    MSG_STREAMOVF = 9,
    MSG_READERROR = 10,
    MSG_TOOLONG = 11,
    MSG_ILLEGCHAR = 12,
    MSG_SIBADFILE = 13,
    MSG_TEXTHOVF = 14,
    MSG_TEXTNOTINIT = 15,
    MSG_TEXTBADFILE = 16,
    MSG_DIFFCASES = 17,
    MSG_DIFFCASED = 18,
    MSG_TOOMANY = 19,
    MSG_CANTREAD = 20,
    MSG_BADSEV = 21,
    MSG_BADLIM = 22,
    MSG_BADFORMAT = 23,
    MSG_MESSAGES = 24,
    MSG_BADBACKUP = 25,
    MSG_NOMEMORY = 26,
    MSG_BADINIT = 27,
    // 28 to 45: entries kept only so that the numbering above holds.
    MSG_BADTOKEN = 28,
    MSG_QUEUEOVF = 29,
    MSG_STATEOVF = 30,
    MSG_STATEUDF = 31,
    MSG_SYNTAX = 32,
    MSG_CANTRECOVER = 33,
    MSG_INSERT = 34,
    MSG_DELETE = 35,
    MSG_REPLACE = 36,
    MSG_BADSAVE = 37,
    MSG_BADRESTORE = 38,
    MSG_DUMMYSTATE = 39,
    MSG_DISCARD = 40,
    MSG_NOFIX = 41,
    MSG_EARLYACCEPT = 42,
    MSG_ERRORACTION = 43,
    MSG_ERREC_OVERFLOW = 44,
    MSG_BADACTION = 45,
    MSG_CTRLZ = 46,
    MSG_CATALOGUE_SIZE = 47,
};

// Reporting.
void msg_report(const char* text, const char* second, si_position position, msg_severity severity);
void msg_report_code(uint16_t number, si_position position);
void msg_param_string(const char* value, char slot);
void msg_param_number(long value, char slot);
void msg_param_char(char value, char slot);
const char* msg_expand_params(const char* templ);
const char* msg_severity_name(msg_severity severity);
const char* msg_severity_upper_name(msg_severity severity);
void msg_start();
void msg_clear_messages();
// Empties every parameter slot.
void msg_clear_params();
// Code (severity digit and name) and template of a catalogue entry; a
// number outside the catalogue gives entry 0.
const char* msg_catalogue_code(uint16_t number);
const char* msg_catalogue_template(uint16_t number);

// How stored messages are printed on standard error, at the end of a run and
// on an abort: the summary (each under its source line) or one line each in
// the form compilers write and editors read,
// FILE:LINE:COLUMN: SEVERITY: TEXT. The listing file is the same in both.
enum class msg_style : uint8_t { SUMMARY, GNU_LINES };
// Sets the style; in GNU lines, command_line_name names the file of the
// messages at stream 0, the command line (zero_position).
void msg_set_style(msg_style style, const char* command_line_name);
// The severity word of a GNU line: "note" for 0 and 1, "warning" for 2,
// "error" for 3 and above (the fatal, system and internal errors included).
const char* msg_gnu_severity_word(msg_severity severity);
// Writes one GNU line for a text that is not stored (a failure said at
// once): its file from the position's stream, the command line for 0.
void msg_write_gnu_line(FILE* out, si_position position, msg_severity severity, const char* text);

// Printing stored messages (summary, fallback without source lines, listing).
void msg_print_messages(FILE* out, bool all);
void msg_print_without_source(FILE* out, bool all);
void msg_write_listing(si_stream main_stream, FILE* listing);
const char* msg_set_format(int number, const char* text);

}  // namespace qrx
