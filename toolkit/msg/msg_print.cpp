// Printing the stored messages: the end-of-run summary with each message
// under its source line and a caret line, the fallback without source lines,
// and the paginated listing of the main file with its messages in place.
#include <cstdio>
#include <cstring>

#include "host/host_file.h"
#include "toolkit/msg/msg.h"
#include "toolkit/msg/msg_internal.h"
#include "toolkit/pool/mm.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"

namespace qrx {

namespace {

inline constexpr int FORMAT_COUNT = 10;
inline constexpr uint16_t PAGE_LENGTH = 54;
inline constexpr int BLANK_SIZE = 256;
// Bytes of a source line read for the summary or the listing: the longest
// line the reader takes without a report.
inline constexpr uint32_t LINE_LIMIT = 65535;

enum format_number : int {
    FMT_AFTER_NUMBER = 1,
    FMT_LINE_NUMBER = 2,
    FMT_WIDE_NUMBER = 3,
    FMT_CARET = 4,
    FMT_HEADER_RULE = 5,
    FMT_SECTION_RULE = 6,
    FMT_FILE_HEADER = 7,
    FMT_LOCATION = 8,
    FMT_PAGE_HEADER = 9,
    FMT_PAGE_SUBHEADER = 10,
};

constexpr const char* RULE_LINE =
    "------------------------------------------------------------------------\n";

struct print_state {
    const char* format[FORMAT_COUNT + 1] = {
        nullptr,
        "",
        "%5ld:\t",
        "%5ld %5ld%3ld \t",
        "^",
        RULE_LINE,
        "------------------------------------------------------------------------",
        "%s:\n",
        " on line %ld in %.20s",
        "",
        "",
    };
    char line_blank[BLANK_SIZE] = "      \t";      // under the line number
    char wide_blank[BLANK_SIZE] = "          \t";  // under the wide line number
    char caret = '^';
    uint16_t page_number = 0;
    bool first_page = true;
    uint16_t header_newlines = 0;  // newlines inside the page header and subheader
};

print_state pr;

// Newlines that are followed by a further character.
uint16_t inner_newlines(const char* text) {
    uint16_t n = 0;
    for (; *text != '\0'; ++text) n += text[0] == '\n' && text[1] != '\0';
    return n;
}

// The blank laid under a formatted number: every character of the sample
// output other than a space or a tab becomes a space.
void make_blank(char* blank, const char* sample) {
    size_t i = 0;
    for (; sample[i] != '\0' && i < BLANK_SIZE - 1; ++i) {
        blank[i] = sample[i] == '\t' ? '\t' : ' ';
    }
    blank[i] = '\0';
}

uint16_t header_size() {
    return static_cast<uint16_t>(pr.header_newlines + 3);
}

void new_page(FILE* out) {
    if (msg_state.lines_printed == header_size()) return;
    if (pr.first_page) {
        pr.first_page = false;
    } else {
        fputc('\f', out);
    }
    fprintf(out, pr.format[FMT_PAGE_HEADER], static_cast<long>(pr.page_number + 1));
    fprintf(out, "\n%s\n\n", pr.format[FMT_PAGE_SUBHEADER]);
    msg_state.lines_printed = header_size();
    ++pr.page_number;
}

void write_file_header(FILE* out, si_stream stream) {
    fputs(pr.format[FMT_HEADER_RULE], out);
    fprintf(out, pr.format[FMT_FILE_HEADER], si_stream_name(stream));
    msg_state.header_stream = stream;
    msg_state.header_output = out;
}

bool needs_file_header(FILE* out, si_stream stream) {
    return stream != msg_state.header_stream || out != msg_state.header_output;
}

bool same_line(const msg_record* a, const msg_record* b) {
    return a->position.stream == b->position.stream && a->position.line == b->position.line;
}

bool selected(const msg_record* m, bool all) {
    return all || !m->printed;
}

// The characters of one printed line, written in pieces: the summary goes
// to standard error, which is unbuffered, where a long line would otherwise
// cost one write per character. Everything is written when it goes.
class line_writer {
  public:
    explicit line_writer(FILE* out) : out_(out) {}
    ~line_writer() { flush(); }
    line_writer(const line_writer&) = delete;
    line_writer& operator=(const line_writer&) = delete;
    void put(int c) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = static_cast<char>(c);
    }

  private:
    void flush() {
        if (used_ != 0) fwrite(buffer_, 1, used_, out_);
        used_ = 0;
    }
    FILE* out_;
    size_t used_ = 0;
    char buffer_[4096];
};

// How a source line was written or passed over.
enum class line_end { NEWLINE, END_OF_FILE, CUT };

// Writes the source line n at the read position, up to and including its
// newline (a newline stands in for the end of file). At most LINE_LIMIT
// bytes of the line are read (NUL bytes, which are not written, count), so
// that a line that never ends still ends here: a cut line leaves reading
// inside it.
line_end write_source_line(FILE* out, uint32_t n, bool paging) {
    if (paging && msg_state.lines_printed >= PAGE_LENGTH) new_page(out);
    fprintf(out, pr.format[FMT_LINE_NUMBER], static_cast<long>(n));
    if (!paging && pr.format[FMT_AFTER_NUMBER][0] != '\0') fputs(pr.format[FMT_AFTER_NUMBER], out);
    line_end end = line_end::CUT;
    line_writer line(out);
    for (uint32_t read = 0; read < LINE_LIMIT; ++read) {
        int c = si_next_byte();
        if (c == SI_EOF_CHAR) {
            end = line_end::END_OF_FILE;
            break;
        }
        if (c == 0) continue;
        line.put(c);
        if (c == '\n') {
            end = line_end::NEWLINE;
            break;
        }
    }
    if (end != line_end::NEWLINE) line.put('\n');
    msg_state.lines_printed = static_cast<uint16_t>(msg_state.lines_printed + 1);
    return end;
}

// Passes over the rest of a line that was cut; false at the end of file.
bool skip_rest_of_line() {
    for (;;) {
        int c = si_next_byte();
        if (c == '\n') return true;
        if (c == SI_EOF_CHAR) return false;
    }
}

// Puts reading back at the mark: straight back while the characters since
// the mark are still in the buffer, by repositioning otherwise.
void return_to_mark(const si_position& mark) {
    if (si_state.lost_count == 0) {
        si_state.read_position = si_state.mark_position;
        si_state.line = si_state.mark_line;
        si_state.column = si_state.mark_column;
    } else {
        si_set_position(mark);
    }
}

// Reading stands at the start of the line of m. Writes the caret line for m
// and the following selected messages on the same line, re-reading the line
// to keep tabs under tabs (no further than the line limit). Returns true
// when the line's newline (or the end of file) has been read.
bool write_caret_line(FILE* out, msg_record* m, bool all) {
    fputs(pr.line_blank, out);
    uint32_t column = 1;
    uint32_t read = 0;  // bytes read, held to the line limit as for the line
    bool line_done = false;
    bool stopped = false;  // at the end of the line or at the line limit
    // The next character that takes a column, or 0 past the line limit.
    const auto next = [&read]() {
        int c = 0;
        while (c == 0 && read < LINE_LIMIT) {
            c = si_next_byte();
            ++read;
        }
        return c;
    };
    line_writer line(out);
    for (msg_record* r = m; r != nullptr && same_line(r, m); r = r->next) {
        if (!selected(r, all)) continue;
        uint32_t target = r->position.column;
        while (!stopped && column < target) {
            int c = next();
            if (c == '\n' || c == SI_EOF_CHAR || c == 0) {
                line_done = c != 0;
                stopped = true;
                break;
            }
            line.put(c == '\t' ? '\t' : ' ');
            ++column;
        }
        line.put(pr.caret);
        if (!stopped && column == target) {
            int c = next();
            if (c == '\t') line.put('\t');
            if (c == '\n' || c == SI_EOF_CHAR || c == 0) {
                line_done = c != 0;
                stopped = true;
            }
            ++column;
        }
    }
    line.put('\n');
    msg_state.lines_printed = static_cast<uint16_t>(msg_state.lines_printed + 1);
    return line_done;
}

// Reading stands at the start of line n, which holds message m. Writes the
// source line and its caret line. The listing (paging) goes on with the next
// line, so reading is left at its start; the summary finds the line of each
// message afresh and reads no more of this one. Returns false when the end
// of file was met.
bool write_line_with_carets(FILE* out, uint32_t n, msg_record* m, bool all, bool paging) {
    si_position mark;
    si_mark(&mark);
    const line_end end = write_source_line(out, n, paging);
    return_to_mark(mark);
    const bool line_done = write_caret_line(out, m, all);
    if (paging && !line_done) return skip_rest_of_line();
    return end != line_end::END_OF_FILE;
}

// Writes m and the following selected messages on its line in listing form;
// returns the first message after them.
msg_record* write_group(FILE* out, msg_record* m, bool all) {
    msg_record* r = m;
    do {
        if (selected(r, all)) msg_write_listing_form(out, r);
        r = r->next;
    } while (r != nullptr && same_line(r, m));
    return r;
}

// First message at or after m that lies in the main stream at line n or later.
msg_record* next_in_stream(msg_record* m, si_stream stream, uint32_t n) {
    for (; m != nullptr; m = m->next) {
        if (m->position.stream == stream && m->position.line >= n) return m;
        if (m->position.stream > stream) return nullptr;
    }
    return nullptr;
}

}  // namespace

const char* msg_location_format() {
    return pr.format[FMT_LOCATION];
}

const char* msg_set_format(int number, const char* text) {
    if (number < 1 || number > FORMAT_COUNT) {
        msg_param_string("msg_set_format", 'f');
        msg_param_number(number, 'd');
        msg_param_string(text, 's');
        msg_report_code(MSG_BADFORMAT, si_null_position);
        fe_abort();
    }
    if (text == nullptr) text = "";
    size_t length = strlen(text);
    auto* copy =
        static_cast<char*>(mm_get_vblock(mm_iblock_pool, static_cast<uint32_t>(length + 1)));
    memcpy(copy, text, length + 1);
    const char* previous = pr.format[number];
    pr.format[number] = copy;
    char sample[BLANK_SIZE];
    switch (number) {
        case FMT_LINE_NUMBER:
            snprintf(sample, sizeof sample, copy, 1L);
            make_blank(pr.line_blank, sample);
            break;
        case FMT_WIDE_NUMBER:
            snprintf(sample, sizeof sample, copy, 1L, 1L, 1L);
            make_blank(pr.wide_blank, sample);
            break;
        case FMT_CARET:
            pr.caret = copy[0];
            break;
        case FMT_PAGE_HEADER:
        case FMT_PAGE_SUBHEADER:
            pr.header_newlines =
                static_cast<uint16_t>(inner_newlines(pr.format[FMT_PAGE_HEADER]) +
                                      inner_newlines(pr.format[FMT_PAGE_SUBHEADER]));
            break;
        default:
            break;
    }
    return previous;
}

void msg_print_messages(FILE* out, bool all) {
    // Source lines are shown as the files hold them now, not as kept.
    host_file_keep_contents(false);
    if (msg_state.head == nullptr) return;
    if (msg_state.style == msg_style::GNU_LINES) {
        msg_write_gnu_lines(out, all);
        return;
    }
    if (si_open_stream(0) != SI_OK) {
        msg_print_without_source(out, all);
        return;
    }
    // What re-reading meets was reported when the run read it (or the file
    // has changed since): nothing new is reported, so no message is added
    // to the list being printed and the limits hold.
    const bool was_quiet = si_set_quiet(true);
    msg_saved_params saved;
    msg_save_params(&saved);
    fputc('\n', out);
    si_stream failed_stream = 0;  // the last stream that could not be re-read
    msg_record* m = msg_state.head;
    while (m != nullptr) {
        if (!selected(m, all)) {
            m = m->next;
            continue;
        }
        si_position p = m->position;
        if (msg_has_stream(p)) {
            if (needs_file_header(out, p.stream)) write_file_header(out, p.stream);
            if (si_set_position(si_position{p.line, 1, p.stream}) == SI_OK) {
                write_line_with_carets(out, p.line, m, all, false);
            } else if (failed_stream != p.stream) {
                msg_param_string(si_stream_name(p.stream), 's');
                fputs(msg_expand_params(msg_catalogue_template(MSG_CANTREAD)), out);
                fputc('\n', out);
                failed_stream = p.stream;
            }
        }
        m = write_group(out, m, all);
    }
    si_close_stream();
    si_set_quiet(was_quiet);
    msg_restore_params(&saved);
}

void msg_print_without_source(FILE* out, bool all) {
    if (msg_state.style == msg_style::GNU_LINES) {
        msg_write_gnu_lines(out, all);
        return;
    }
    bool first = true;
    for (msg_record* m = msg_state.head; m != nullptr; m = m->next) {
        if (!selected(m, all)) continue;
        if (first) {
            fprintf(out, "\n%s.\n", "Printing messages without source lines due to internal error");
            first = false;
        }
        if (msg_has_stream(m->position) && needs_file_header(out, m->position.stream)) {
            write_file_header(out, m->position.stream);
        }
        msg_write_plain(out, m);
    }
}

void msg_write_listing(si_stream main_stream, FILE* listing) {
    host_file_keep_contents(false);  // the file as it is now
    if (pr.format[FMT_PAGE_HEADER][0] == '\0') {
        char header[128];
        snprintf(header, sizeof header, "%s\t\t\tpage: %%ld", fe_time_string());
        msg_set_format(FMT_PAGE_HEADER, header);
    }
    // A listing starts on an empty first page, whatever the summary printed.
    pr.first_page = true;
    pr.page_number = 0;
    msg_state.lines_printed = 0;

    msg_saved_params saved;
    msg_save_params(&saved);
    if (si_open_stream(0) != SI_OK) {
        msg_report_code(MSG_STREAMOVF, si_null_position);
        msg_restore_params(&saved);
        return;
    }
    char subheader[FE_NAME_MAX + 16];
    const bool was_quiet = si_set_quiet(true);
    snprintf(subheader, sizeof subheader, "File: %s", si_stream_name(main_stream));
    msg_set_format(FMT_PAGE_SUBHEADER, subheader);
    new_page(listing);

    for (msg_record* m = msg_state.head; m != nullptr; m = m->next) {
        if (m->position.stream == 0 && m->position.line == 0) msg_write_listing_form(listing, m);
    }

    if (si_set_position(si_position{1, 1, main_stream}) != SI_OK) {
        // Written, not reported: the messages have all been printed by now.
        msg_param_string(si_stream_name(main_stream), 's');
        fputs(msg_expand_params(msg_catalogue_template(MSG_CANTREAD)), listing);
        fputc('\n', listing);
    } else {
        msg_record* m = next_in_stream(msg_state.head, main_stream, 1);
        bool more = true;
        for (uint32_t n = 1; more; ++n) {
            if (m != nullptr && m->position.line == n) {
                more = write_line_with_carets(listing, n, m, true, true);
                m = next_in_stream(write_group(listing, m, true), main_stream, n + 1);
            } else {
                const line_end end = write_source_line(listing, n, true);
                more = end == line_end::CUT ? skip_rest_of_line() : end == line_end::NEWLINE;
            }
        }
        for (msg_record* r = msg_state.head; r != nullptr; r = r->next) {
            if (si_is_null_position(r->position)) msg_write_listing_form(listing, r);
        }
    }
    si_close_stream();
    si_set_quiet(was_quiet);
    msg_restore_params(&saved);
}

}  // namespace qrx
