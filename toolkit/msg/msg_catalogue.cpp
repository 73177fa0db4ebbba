// The fixed message catalogue (code and template per entry, numbered by
// index) and the severity names and letters.
#include <cstdint>

#include "toolkit/msg/msg.h"
#include "toolkit/msg/msg_internal.h"

namespace qrx {

namespace {

// Both members point to string literals, which live for the whole run, so a pointer handed out by
// the lookups below stays valid and must not be freed.
struct msg_entry {
    // Entry 0 is the exception: its code begins with the letter S, so code that reads the first
    // character as a digit has to allow for it.
    const char* code;  // severity digit followed by the message's name
    // Holds % markers such as %s, %d or %1, which msg_expand_params replaces from the parameter
    // slots; the lookup returns them unexpanded.
    const char* templ;
};

// One entry per msg_number, in the same order; the entries that no part of
// the program reports keep their places so that the numbers hold.
constexpr msg_entry catalogue[MSG_CATALOGUE_SIZE] = {
    {"SNO_MESSAGE", "<< NO MESSAGE >>"},
    {"3MANYFILES", "Too many files on command line, argument '%s'"},
    {"3BADLIST", "Unable to open listing file '%s'"},
    {"3NOFILE", "Unable to open file '%s'"},
    {"3BADDEBUG", "Unknown debug option '%s'"},
    {"3BADTRACE", "Unknown trace option '%s'"},
    {"3UNREC", "Unrecognized option '%s'"},
    {"4NOINPUT", "No input file given"},
    {"5EOF", "Attempt to read beyond EOF of '%s'"},
    {"5STREAMOVF", "File stack overflow"},
    {"4READERROR", "Unable to read '%s'"},
    {"3TOOLONG", "Line too long, maximum length is %m"},
    {"3ILLEGCHAR", "Illegal character in input, #%d"},
    {"5SIBADFILE", "si_restore_table: stream table not found in file"},
    {"5TEXTHOVF", "Text handle table overflow max number of handles is %m"},
    {"6TEXTNOTINIT", "%f: text table not initialized"},
    {"5TEXTBADFILE", "text_restore_table: text table not found in file"},
    {"2DIFFCASES",
     "Two identifiers found that differ only in upper/lower case usage: '%1' and '%2' (treated as "
     "the same identifier)"},
    {"2DIFFCASED",
     "Two identifiers found that differ only in upper/lower case usage: '%1' and '%2' (treated as "
     "different identifiers)"},
    {"4TOOMANY", "Too many %t, exiting: the message limit is %m"},
    {"2CANTREAD", "** Unable to open '%s' for error summary"},
    {"6BADSEV", "%f: unknown severity - %s"},
    {"6BADLIM", "%f: bad limit - %d"},
    {"6BADFORMAT", "%f: unknown format type - %d [%s]"},
    {"6MESSAGES", "msg_clear_messages: message not yet printed - [%s]"},
    {"6BADBACKUP", "%f: cannot back up %d characters"},
    {"5NOMEMORY", "Ran out of memory"},
    {"6BADINIT", "Error in %f calling %s"},
    {"3BADTOKEN", "Illegal token '%s'"},
    {"5QUEUEOVF", "Token queue overflow"},
    {"5STATEOVF", "Parser state stack overflow"},
    {"6STATEUDF", "%f: parser state stack underflow"},
    {"3SYNTAX", "Syntax error at '%s'"},
    {"4CANTRECOVER", "Unable to recover from syntax error"},
    {"2INSERT", "Inserted '%s'"},
    {"2DELETE", "Deleted '%s'"},
    {"2REPLACE", "Replaced '%1' by '%2'"},
    {"6BADSAVE", "%f: unable to save the parser state"},
    {"6BADRESTORE", "%f: unable to restore the parser state"},
    {"6DUMMYSTATE", "%f: dummy parser state reached"},
    {"6DISCARD", "%f: no token to discard"},
    {"6NOFIX", "%f: no repair found"},
    {"6EARLYACCEPT", "%f: input accepted before end of file"},
    {"6ERRORACTION", "%f: error action in state %d"},
    {"6ERREC_OVERFLOW", "%f: error recovery buffer overflow"},
    {"6BADACTION", "%f: unknown parser action %d"},
    {"3CTRLZ", "A Ctrl-Z character ends the text of '%s'; %d byte(s) after it are ignored"},
};

// The three printed forms of one severity; the message line format picks among them with %s
// (lower), %S (upper) and %c (letter).
struct severity_names {
    const char* lower;
    const char* upper;
    char letter;
};

// Indexed directly by the severity value, so the rows must stay in the order of msg_severity:
// severity 2 reads the third row, "warning".
constexpr severity_names severities[MSG_ASSERTION + 1] = {
    {"no error", "NO ERROR", 'N'},
    {"information", "INFORMATION", 'I'},
    {"warning", "WARNING", 'W'},
    {"error", "ERROR", 'E'},
    {"fatal error", "FATAL ERROR", 'F'},
    {"system error", "SYSTEM ERROR", 'S'},
    {"assertion violation", "ASSERTION VIOLATION", 'A'},
};

// Shared by both name lookups, so a bad severity still gives printable text and never a null
// pointer.
constexpr const char* BAD_SEVERITY_NAME = "***BAD SEVERITY***";

// Both ends count as valid. The three severity lookups test this before they index, which keeps a
// stray value from reading outside severities.
bool severity_in_range(msg_severity severity) {
    return severity >= MSG_NO_ERROR && severity <= MSG_ASSERTION;
}

}  // namespace

// The number is unsigned, so one upper test is enough: 46 gives "3CTRLZ", while 47 falls back to
// "SNO_MESSAGE".
const char* msg_catalogue_code(uint16_t number) {
    return catalogue[number < MSG_CATALOGUE_SIZE ? number : 0].code;
}

// Uses the same fallback as msg_catalogue_code, so code and template for one number come from the
// same entry.
const char* msg_catalogue_template(uint16_t number) {
    return catalogue[number < MSG_CATALOGUE_SIZE ? number : 0].templ;
}

// Severity 3 gives "error"; the listing form copies this name into slot s before it expands the
// line format.
const char* msg_severity_name(msg_severity severity) {
    return severity_in_range(severity) ? severities[severity].lower : BAD_SEVERITY_NAME;
}

// The upper-case fallback is the same text as the lower-case one, since BAD_SEVERITY_NAME is
// already in capitals.
const char* msg_severity_upper_name(msg_severity severity) {
    return severity_in_range(severity) ? severities[severity].upper : BAD_SEVERITY_NAME;
}

// Returns a bare character, not a string: the plain form writes it as it is, while the listing
// form first adds a terminating null because it fills slot c through msg_param_string.
char msg_severity_letter(msg_severity severity) {
    return severity_in_range(severity) ? severities[severity].letter : '?';
}

}  // namespace qrx
