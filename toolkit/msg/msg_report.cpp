// Reporting: the parameter slots and their expansion into templates, the
// per-severity and total limits with the "Too many" abort, storage of
// messages in source-position order, and the start-up and clearing of the list.
#include <cstdio>
#include <cstring>

#include "toolkit/msg/msg.h"
#include "toolkit/msg/msg_internal.h"
#include "toolkit/pool/mm.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"

namespace qrx {

msg_module_state msg_state;

namespace {

inline constexpr uint32_t TOTAL_LIMIT = 100;
inline constexpr uint32_t severity_limit[MSG_ASSERTION + 1] = {100, 100, 100, 100, 2, 2, 2};
inline constexpr int CUT_LENGTH = 996;  // kept before "..." when an expansion overflows

char* pool_copy(const char* text, size_t length) {
    auto* copy =
        static_cast<char*>(mm_get_vblock(mm_iblock_pool, static_cast<uint32_t>(length + 1)));
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char* pool_copy(const char* text) {
    if (text == nullptr) text = "";
    return pool_copy(text, strlen(text));
}

void release_slot(msg_param_slot& slot) {
    if (slot.value != nullptr) mm_free_vblock(mm_iblock_pool, slot.value);
    slot.value = nullptr;
    slot.length = 0;
}

void release_record(msg_record* record) {
    mm_free_vblock(mm_iblock_pool, record->text);
    mm_free_vblock(mm_iblock_pool, record->second);
    mm_free_vblock(mm_iblock_pool, record);
}

// Inserts a copy of the message after every record whose position is not
// after its own; a message without a position goes after all records. Equal
// positions therefore keep their arrival order.
// A message without a position belongs where reading stands, in the file
// being read; with no file open, to the command line.
void store(const char* text, const char* second, si_position position, msg_severity severity,
           si_position place) {
    auto* record = static_cast<msg_record*>(mm_get_vblock(mm_iblock_pool, sizeof(msg_record)));
    record->text = pool_copy(text);
    record->second = pool_copy(second);
    record->severity = severity;
    record->position = position;
    record->printed = 0;
    record->place = place;
    bool no_position = si_is_null_position(position);
    msg_record** link = &msg_state.head;
    while (*link != nullptr && (no_position || !si_position_after((*link)->position, position))) {
        link = &(*link)->next;
    }
    record->next = *link;
    *link = record;
}

// Stores "Too many <what>, exiting: the message limit is <limit>" as a fatal
// error without a position and aborts. Counted for its severity without a
// limit check. Its place is that of the message that met the limit.
[[noreturn]] void report_too_many(const char* what, uint32_t limit, si_position place) {
    if (fe_highest_severity < MSG_FATAL_ERROR) fe_highest_severity = MSG_FATAL_ERROR;
    ++msg_state.severity_count[MSG_FATAL_ERROR];
    msg_param_string(what, 't');
    msg_param_number(static_cast<long>(limit), 'm');
    store(msg_expand_params(msg_catalogue_template(MSG_TOOMANY)),
          msg_catalogue_code(MSG_TOOMANY) + 1, si_null_position, MSG_FATAL_ERROR, place);
    fe_abort();
}

// Where reading stands: the place of a message reported without a position.
// Stream 0 when no file is being read.
si_position reading_place() {
    if (si_state.stream == 0 || si_state.stream == UINT16_MAX) return si_position{0, 0, 0};
    return si_position{
        si_state.line,
        static_cast<uint16_t>(si_state.column > UINT16_MAX ? UINT16_MAX : si_state.column),
        si_state.stream};
}

// Exit handler registered by the first report: the unprinted messages with
// their source lines on standard error.
void print_unprinted_at_exit(uintptr_t) {
    msg_print_messages(stderr, false);
}

void report_hook(const char* text, const char* second, const si_position* position,
                 msg_severity severity) {
    msg_report(text, second, position != nullptr ? *position : si_null_position, severity);
}

void flush_hook() {
    msg_print_without_source(stderr, false);
}

}  // namespace

void msg_param_string(const char* value, char slot) {
    if (slot < '!' || slot > '~') {
        fprintf(stderr, "Illegal second arg to msg_param_string(%s,%d)\n",
                value != nullptr ? value : "", static_cast<unsigned char>(slot));
        fe_abort();
    }
    msg_param_slot& s = msg_state.params[slot - '!'];
    release_slot(s);
    if (value == nullptr) return;
    size_t length = strlen(value);
    s.value = pool_copy(value, length);
    s.length = static_cast<uint32_t>(length);
}

void msg_param_number(long value, char slot) {
    char digits[24];
    snprintf(digits, sizeof digits, "%ld", value);
    msg_param_string(digits, slot);
}

void msg_param_char(char value, char slot) {
    char text[2] = {value, '\0'};
    msg_param_string(text, slot);
}

void msg_clear_params() {
    for (msg_param_slot& slot : msg_state.params) release_slot(slot);
}

void msg_save_params(msg_saved_params* saved) {
    memcpy(saved->params, msg_state.params, sizeof saved->params);
    memcpy(saved->expansion, msg_state.expansion, sizeof saved->expansion);
    for (msg_param_slot& slot : msg_state.params) slot = msg_param_slot{};
}

void msg_restore_params(const msg_saved_params* saved) {
    msg_clear_params();
    memcpy(msg_state.params, saved->params, sizeof saved->params);
    memcpy(msg_state.expansion, saved->expansion, sizeof saved->expansion);
}

// Expands into a local buffer first, so that a template or slot value that
// lies in the expansion buffer itself is read intact.
const char* msg_expand_params(const char* templ) {
    if (templ == nullptr) templ = "";
    char result[MSG_EXPAND_SIZE];
    size_t length = 0;
    bool overflow = false;
    auto put = [&](char c) {
        if (length < MSG_EXPAND_SIZE - 1) {
            result[length++] = c;
        } else {
            overflow = true;
        }
    };
    for (const char* p = templ; *p != '\0'; ++p) {
        if (*p == '\\') {
            if (*++p == '\0') break;
            put(*p == 'n' ? '\n' : *p == 't' ? '\t' : *p);
            continue;
        }
        if (*p != '%') {
            put(*p);
            continue;
        }
        char key = p[1];
        if (key == '%') {
            put('%');
            ++p;
        } else if (key < '!' || key > '~') {
            fprintf(stderr, "msg_expand_params: '%c' following %% in '%s'\n", key, templ);
            if (key != '\0') ++p;
        } else {
            ++p;
            const msg_param_slot& slot = msg_state.params[key - '!'];
            for (uint32_t i = 0; i < slot.length; ++i) put(slot.value[i]);
        }
    }
    if (overflow) {
        length = CUT_LENGTH;
        memcpy(result + length, "...", 3);
        length += 3;
    }
    result[length] = '\0';
    memcpy(msg_state.expansion, result, length + 1);
    return msg_state.expansion;
}

void msg_report(const char* text, const char* second, si_position position, msg_severity severity) {
    const si_position place = si_is_null_position(position) ? reading_place() : position;
    if (!msg_state.exit_handler_added) {
        msg_state.exit_handler_added = true;
        fe_add_exit_handler(print_unprinted_at_exit, 0);
    }
    if (severity < MSG_NO_ERROR || severity > MSG_ASSERTION) {
        msg_param_string("msg_report", 'f');
        msg_param_number(severity, 's');
        msg_report_code(MSG_BADSEV, si_null_position);
        fe_abort();
    }
    if (severity > fe_highest_severity) fe_highest_severity = severity;
    if (++msg_state.severity_count[severity] == severity_limit[severity]) {
        --msg_state.severity_count[severity];
        char what[40];
        snprintf(what, sizeof what, "%s messages", msg_severity_name(severity));
        report_too_many(what, severity_limit[severity], place);
    }
    if (++msg_state.total == TOTAL_LIMIT) report_too_many("messages", TOTAL_LIMIT, place);
    store(text, second, position, severity, place);
}

void msg_report_code(uint16_t number, si_position position) {
    const char* code = msg_catalogue_code(number);
    char text[MSG_EXPAND_SIZE];
    snprintf(text, sizeof text, "%s", msg_expand_params(msg_catalogue_template(number)));
    fe_internal_error(text, code + 1, &position, static_cast<msg_severity>(code[0] - '0'));
}

void msg_start() {
    if (msg_state.line_format == nullptr) msg_state.line_format = MSG_DEFAULT_LINE_FORMAT;
    if (fe_report_hook == nullptr) fe_report_hook = report_hook;
    if (fe_flush_hook == nullptr) fe_flush_hook = flush_hook;
}

// Every stored message must have been printed by now; one that was not is
// reported as an internal fault (in its place in the list) and the run aborts.
void msg_clear_messages() {
    while (msg_state.head != nullptr) {
        msg_record* record = msg_state.head;
        msg_state.head = record->next;
        if (!record->printed) {
            msg_param_string(record->text, 's');
            si_position position = record->position;
            release_record(record);
            msg_report_code(MSG_MESSAGES, position);
            fe_abort();
        }
        release_record(record);
    }
}

}  // namespace qrx
