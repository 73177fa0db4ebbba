// The input file stack and the character buffer: one ring per open file
// with a NUL sentinel, block reads in a fixed layout of pieces, the text since the mark, backing
// up, repositioning to any source position, and start-up and shut-down of source input.
#include <cstring>

#include "host/host_file.h"
#include "toolkit/msg/msg.h"
#include "toolkit/pool/mm.h"
#include "toolkit/runtime/fe.h"
#include "toolkit/source/si.h"
#include "toolkit/source/si_internal.h"

namespace qrx {

si_reader si_state;
char si_static_text[SI_STATIC_TEXT_SIZE];

namespace {

constexpr uint32_t SI_BLOCK_SIZE = SI_BUFFER_SIZE + 1;  // the ring and the sentinel byte
// Levels of the input file stack: the files open at once, and one more for
// the reading level the message printer opens over them.
constexpr int SI_STACK_LEVELS = SI_MAX_LEVELS + 1;

// A reading state saved on the input file stack. The mark is not saved.
struct si_level {
    char* read_position;
    char* fill_end;
    char* back_up_limit;
    bool end_of_file;
    char* buffer_limit;
    char* buffer_start;
    si_stream stream;
    uint32_t line;
    uint32_t column;
    int64_t file_offset;  // the descriptor's offset when saved; 0 for the null stream
};

// What has been reported of a stream, so that reading it again reports
// nothing twice: where the furthest NUL byte reported stands (its line and
// column and, for NUL bytes in a row, all at one column, its place in the
// run; line 0: none yet), the furthest line reported as too long, and
// whether the text after a Ctrl-Z was.
struct si_stream_notes {
    uint32_t nul_line;
    uint32_t nul_column;
    uint32_t nul_run;
    uint32_t long_line;
    bool ctrl_z_reported;
};

struct si_reader_module {
    bool started = false;
    si_level* levels = nullptr;
    int top = -1;
    char* null_buffer = nullptr;  // two NUL bytes, read by the null stream
    si_stream_notes* notes = nullptr;
    uint32_t notes_capacity = 0;
    bool quiet = false;              // see si_set_quiet
    const char* last_nul = nullptr;  // the last NUL byte met, to number runs
    uint32_t last_nul_run = 0;
};

si_reader_module si_module;

si_position si_position_of(uint32_t line, uint32_t column) {
    const auto narrow = static_cast<uint16_t>(column > SI_MAX_COLUMN ? SI_MAX_COLUMN : column);
    return {line, narrow, si_state.stream};
}

// Reports a catalogue message naming the current file, at the current line,
// and ends the run.
[[noreturn]] void si_file_failure(uint16_t number) {
    msg_param_string(si_stream_name(si_state.stream), 's');
    msg_report_code(number, si_position_of(si_state.line, si_state.column));
    fe_abort();
}

// The byte before p in the ring.
char* si_ring_back(char* p) {
    return p == si_state.buffer_start ? si_state.buffer_limit - 1 : p - 1;
}

// Empty buffer at the start of the stream: line 1, column 1.
void si_reset_buffer() {
    si_reader& s = si_state;
    s.line = 1;
    s.column = 1;
    s.read_position = s.fill_end = s.back_up_limit = s.buffer_start;
    s.buffer_limit = s.buffer_start + (s.stream == 0 ? 1 : SI_BUFFER_SIZE);
    *s.fill_end = '\0';
    *s.buffer_limit = '\0';
    s.end_of_file = false;
}

// The mark at the read position: used whenever the buffer under the mark
// changes hands, so that the mark never points into a released buffer.
void si_reset_mark() {
    si_reader& s = si_state;
    s.mark_position = s.read_position;
    s.mark_line = s.line;
    s.mark_column = s.column;
    s.lost_count = 0;
}

void si_release_text_block() {
    if (si_state.text_area != nullptr && si_state.text_area != si_static_text)
        mm_free_vblock(mm_iblock_pool, si_state.text_area);
    si_state.text_area = si_static_text;
}

// Saves the current state as a new top level; false when all levels are in
// use.
bool si_push_level() {
    if (si_module.top + 1 >= SI_STACK_LEVELS) return false;
    const si_reader& s = si_state;
    int64_t offset = s.stream == 0 ? 0 : host_file_tell(s.descriptor);
    si_module.levels[++si_module.top] = {
        s.read_position, s.fill_end, s.back_up_limit, s.end_of_file, s.buffer_limit,
        s.buffer_start,  s.stream,   s.line,          s.column,      offset};
    return true;
}

// Makes `level` the current state, read from `buffer`: its own buffer or a
// copy of it.
void si_take_level(const si_level& level, char* buffer) {
    si_reader& s = si_state;
    auto moved = [&](const char* p) { return buffer + (p - level.buffer_start); };
    s.read_position = moved(level.read_position);
    s.fill_end = moved(level.fill_end);
    s.back_up_limit = moved(level.back_up_limit);
    s.end_of_file = level.end_of_file;
    s.buffer_limit = moved(level.buffer_limit);
    s.buffer_start = buffer;
    s.stream = level.stream;
    s.line = level.line;
    s.column = level.column;
    s.descriptor = level.stream == 0 ? -1 : si_stream_entry_of(level.stream)->descriptor;
    si_reset_mark();
}

// Stops reading the current stream: one reader less, its buffer released,
// its descriptor closed when no level reads it any more.
void si_leave_current() {
    si_reader& s = si_state;
    si_stream_entry* entry = si_stream_entry_of(s.stream);
    --entry->open_count;
    if (s.stream == 0) return;
    mm_free_vblock(mm_iblock_pool, s.buffer_start);
    if (entry->open_count <= 0 && s.stream != 1 && entry->descriptor >= 0) {
        host_file_close(entry->descriptor);
        entry->descriptor = -1;
    }
}

// Puts a descriptor back at a saved offset.
bool si_seek_to(int descriptor, int64_t offset) {
    return offset >= 0 && host_file_seek(descriptor, offset) == offset;
}

// Descriptor for reading stream h from its beginning.
si_result si_attach_descriptor(si_stream h, int* descriptor) {
    *descriptor = -1;
    if (h == 0) return SI_OK;
    si_stream_entry* entry = si_stream_entry_of(h);
    if (h == 1 || entry->open_count >= 1) {
        if (!si_seek_to(entry->descriptor, 0)) return SI_SEEK_FAILED;
        *descriptor = entry->descriptor;
        return SI_OK;
    }
    host_open_failure failure;
    int opened = host_file_open(entry->name, &failure);
    if (opened < 0) {
        switch (failure) {
            case host_open_failure::DENIED:
                return SI_PERMISSION_DENIED;
            case host_open_failure::NOT_REGULAR:
                return SI_NOT_REGULAR;
            default:
                return SI_CANT_OPEN;
        }
    }
    entry->descriptor = opened;
    *descriptor = opened;
    return SI_OK;
}

// The notes of the current stream, the table grown to hold it.
si_stream_notes& si_notes() {
    si_stream h = si_state.stream;
    if (h >= si_module.notes_capacity) {
        uint32_t capacity = uint32_t{si_highest_stream()} + 1;
        auto* grown = static_cast<si_stream_notes*>(
            mm_get_vblock(mm_iblock_pool, capacity * uint32_t{sizeof(si_stream_notes)}));
        std::memset(grown, 0, capacity * sizeof(si_stream_notes));
        if (si_module.notes != nullptr) {
            std::memcpy(grown, si_module.notes, si_module.notes_capacity * sizeof(si_stream_notes));
            mm_free_vblock(mm_iblock_pool, si_module.notes);
        }
        si_module.notes = grown;
        si_module.notes_capacity = capacity;
    }
    return si_module.notes[h];
}

// Whether a NUL byte at the current position, `run` places into a run of
// NUL bytes, lies beyond every one reported in this stream; records it.
bool si_nul_is_new(uint32_t run) {
    si_stream_notes& last = si_notes();
    const uint32_t line = si_state.line;
    const uint32_t column = si_state.column;
    bool beyond = line != last.nul_line       ? line > last.nul_line
                  : column != last.nul_column ? column > last.nul_column
                                              : run > last.nul_run;
    if (beyond) {
        last.nul_line = line;
        last.nul_column = column;
        last.nul_run = run;
    }
    return beyond;
}

// Reports the current line as too long, once for each line of a stream.
void si_report_long_line() {
    if (si_module.quiet || si_state.stream == 0) return;
    si_stream_notes& notes = si_notes();
    if (si_state.line <= notes.long_line) return;
    notes.long_line = si_state.line;
    msg_param_number(SI_MAX_COLUMN, 'm');
    msg_report_code(MSG_TOOLONG, {si_state.line, SI_MAX_COLUMN, si_state.stream});
}

// A line past the longest column is reported when a block read finds it
// so, so that a line that never ends is reported too.
void si_check_line_length() {
    if (si_state.column > SI_MAX_COLUMN) si_report_long_line();
}

// Reading has ended at the end character: text that a Ctrl-Z cut off is
// reported once, at the Ctrl-Z, with the number of bytes ignored.
void si_check_text_after_end() {
    const int64_t ignored = host_file_bytes_after_end(si_state.descriptor);
    if (ignored <= 0) return;
    si_stream_notes& notes = si_notes();
    if (notes.ctrl_z_reported || si_module.quiet) return;
    notes.ctrl_z_reported = true;
    msg_param_string(si_stream_name(si_state.stream), 's');
    msg_param_number(static_cast<long>(ignored), 'd');
    msg_report_code(MSG_CTRLZ, si_position_of(si_state.line, si_state.column));
}

// A NUL byte in the file at the read position: reported (once for each
// byte, however often reading passes it) and skipped.
void si_skip_nul() {
    char* here = si_state.read_position;
    uint32_t run = 0;
    if (si_module.last_nul != nullptr && si_ring_back(here) == si_module.last_nul)
        run = si_module.last_nul_run + 1;
    si_module.last_nul = here;
    si_module.last_nul_run = run;
    if (!si_module.quiet && si_nul_is_new(run)) {
        msg_param_number(0, 'd');
        msg_report_code(MSG_ILLEGCHAR, si_position_of(si_state.line, si_state.column));
    }
    ++si_state.read_position;
}

// Reads from the file into the ring at `at`, up to `room` bytes, in the
// pieces of the fixed read layout (see SI_READ_PIECE): `fresh` when the
// buffer holds nothing yet. Stops after a short piece (the end of the file,
// a Ctrl-Z, carriage returns dropped, a pipe that had no more), and at the
// end of a piece that stands past the longest column, so that reading comes
// back here to check the line's length where the layout puts a read. Returns
// the bytes stored, or -1 when the first piece fails (a later failure is
// met again by the next read).
int32_t si_read_pieces(char* at, uint32_t room, bool fresh) {
    const si_reader& s = si_state;
    const auto start = static_cast<uint32_t>(at - s.buffer_start);
    uint32_t total = 0;
    // An upper bound of the column at `base` bytes into what was read (NUL
    // bytes are counted as if they took a column).
    uint32_t base_column = s.column;
    uint32_t base = 0;
    for (;;) {
        const uint32_t within = (start + total) % SI_PIECE_SPAN;
        const uint32_t count = fresh && start + total == 0              ? SI_PIECE_SPAN
                               : SI_PIECE_SPAN - within < SI_READ_PIECE ? SI_PIECE_SPAN - within
                                                                        : SI_READ_PIECE;
        if (total + count > room) break;
        const int32_t got = host_file_read(s.descriptor, at + total, count);
        if (got < 0) return total > 0 ? static_cast<int32_t>(total) : -1;
        total += static_cast<uint32_t>(got);
        if (static_cast<uint32_t>(got) < count) break;
        if (base_column + (total - base) > SI_MAX_COLUMN) {
            uint32_t k = total;
            while (k > base && at[k - 1] != '\n') --k;
            if (k > base) {
                base = k;
                base_column = 1;
            }
            if (base_column + (total - base) > SI_MAX_COLUMN) break;
        }
    }
    return static_cast<int32_t>(total);
}

// Reads the next block of the file at the fill end (after the ring's end:
// at the buffer start) and keeps the mark and the back-up limit off the
// bytes overwritten, from the read position to the new fill end inclusive.
void si_read_block() {
    si_reader& s = si_state;
    if (s.descriptor < 0) si_file_failure(MSG_READERROR);
    // Nothing has been read into the buffer since it was reset: the first
    // read takes the whole ring, and nothing older is retained.
    const bool fresh = s.fill_end == s.buffer_start;
    uint32_t room;
    if (s.fill_end == s.buffer_limit) {
        room = SI_READ_CHUNK;
        s.read_position = s.buffer_start;
    } else {
        room = static_cast<uint32_t>(s.buffer_limit - s.fill_end);
        if (room > SI_READ_CHUNK && !fresh) room = SI_READ_CHUNK;
    }
    char* const old_fill_end = s.fill_end;
    // NUL bytes just before the mark: kept in case this read loses the mark.
    uint32_t nuls_before_mark = 0;
    if (s.lost_count == 0) {
        char* p = s.mark_position;
        while (p != s.back_up_limit) {
            p = si_ring_back(p);
            if (*p != '\0') break;
            ++nuls_before_mark;
        }
    }
    char* at = s.read_position;
    si_check_line_length();
    int32_t got = si_read_pieces(at, room, fresh);
    if (got < 0) si_file_failure(MSG_READERROR);
    if (got > 0) {
        s.fill_end = at + got;
        *s.fill_end = '\0';
        s.end_of_file = false;
    } else {
        if (s.end_of_file) si_file_failure(MSG_EOF);
        si_check_text_after_end();
        at[0] = SI_EOF_CHAR;
        at[1] = '\0';
        s.fill_end = at + 1;
        s.end_of_file = true;
    }

    // The start of the lexeme was overwritten: count it as lost and move the
    // mark to its first surviving character. A mark on the end of the old
    // data stands at the new data and loses nothing; a mark on a NUL byte of
    // the file is lost like any other.
    if (s.mark_position != old_fill_end && s.mark_position >= at && s.mark_position <= s.fill_end) {
        if (s.lost_count == 0) {
            s.saved_mark_line = s.mark_line;
            s.saved_mark_column = s.mark_column;
            s.saved_mark_nuls = nuls_before_mark;
        }
        if (s.fill_end == s.buffer_limit) {
            s.lost_count += static_cast<uint32_t>(s.fill_end - s.mark_position);
            s.mark_position = s.buffer_start;
        } else {
            s.lost_count += static_cast<uint32_t>(s.fill_end - s.mark_position + 1);
            s.mark_position = s.fill_end + 1;
        }
    }
    // The oldest retained character was overwritten: the next one after the
    // new data (and its NUL) is now the oldest.
    if (!fresh && s.back_up_limit >= at && s.back_up_limit <= s.fill_end) {
        s.back_up_limit = s.fill_end >= s.buffer_limit - 1 ? s.buffer_start : s.fill_end + 1;
    }
}

// Characters retained behind the read position.
uint32_t si_retained() {
    const si_reader& s = si_state;
    if (s.read_position > s.back_up_limit)
        return static_cast<uint32_t>(s.read_position - s.back_up_limit);
    if (s.read_position == s.back_up_limit) return 0;
    return static_cast<uint32_t>(SI_BUFFER_SIZE - (s.back_up_limit - s.read_position));
}

// Column of the character at p: one more than the characters between the
// preceding line feed and p. When that line feed is no longer retained the
// count starts at the oldest retained character, which is exact only at the
// start of the file.
uint32_t si_column_at(char* p) {
    uint32_t column = 1;
    while (p != si_state.back_up_limit) {
        p = si_ring_back(p);
        if (*p == '\n') break;
        if (*p != '\0') ++column;
    }
    return column;
}

// The character at the read position, after any refill; not consumed. Once
// the end character has been taken, nothing more is read: SI_EOF_CHAR.
char si_peek() {
    const si_reader& s = si_state;
    char c;
    while ((c = *s.read_position) == '\0') {
        if (s.read_position == s.fill_end && s.end_of_file) return SI_EOF_CHAR;
        si_refill();
    }
    return c;
}

// Back to the start of the current stream with an empty buffer.
si_result si_rewind() {
    if (!si_seek_to(si_state.descriptor, 0)) return SI_SEEK_FAILED;
    si_reset_buffer();
    return SI_OK;
}

bool si_before_current(uint32_t line, uint32_t column) {
    return line != si_state.line ? line < si_state.line : column < si_state.column;
}

// Forward within the current stream to (line, column). Stops on the end
// character or at the end of the line, which are not consumed.
si_result si_scan_forward(uint32_t line, uint32_t column) {
    si_reader& s = si_state;
    while (s.line < line) {
        if (si_peek() == SI_EOF_CHAR) return SI_NOT_FOUND;
        si_next_char();
    }
    while (s.column < column) {
        char c = si_peek();
        if (c == SI_EOF_CHAR || c == '\n') return SI_NOT_FOUND;
        si_next_char();
    }
    return SI_OK;
}

// Back along the current line to `column`, one character at a time while
// the characters are retained.
bool si_back_along_line(uint32_t column) {
    si_reader& s = si_state;
    while (s.column > column && s.read_position != s.back_up_limit) {
        char* p = si_ring_back(s.read_position);
        if (*p == '\n') break;
        s.read_position = p;
        if (*p != '\0') --s.column;
    }
    return s.column == column;
}

// Back to the start of the earliest line retained in the buffer (or to the
// oldest retained character when no line feed is retained).
void si_back_to_earliest_line() {
    si_reader& s = si_state;
    char* p = s.read_position;
    char* earliest = nullptr;
    uint32_t line = s.line;
    uint32_t walked = 0;
    while (p != s.back_up_limit) {
        p = si_ring_back(p);
        if (*p == '\n') {
            --line;
            earliest = p;
        } else if (*p != '\0') {
            ++walked;
        }
    }
    if (earliest == nullptr) {
        s.column -= walked;
        s.read_position = s.back_up_limit;
    } else {
        s.line = line + 1;
        s.column = 1;
        s.read_position = earliest + 1;
    }
}

// Reading of the current stream continued at (line, column).
si_result si_move_to(uint32_t line, uint32_t column) {
    si_reader& s = si_state;
    bool rewind = false;
    if (line == s.line && column <= s.column) {
        if (si_back_along_line(column)) return SI_OK;
        rewind = true;
    } else if (si_before_current(line, column)) {
        si_back_to_earliest_line();
        if (line == s.line && column == s.column) return SI_OK;
        rewind = si_before_current(line, column);
    }
    if (rewind) {
        si_result status = si_rewind();
        if (status != SI_OK) return status;
    }
    return si_scan_forward(line, column);
}

// A new reading level holding a copy of `level` (a stream still open lower
// on the stack), with its own buffer and its descriptor at its offset.
si_result si_open_copy(const si_level& level) {
    if (!si_push_level()) return SI_STACK_FULL;
    auto* buffer = static_cast<char*>(mm_get_vblock(mm_iblock_pool, SI_BLOCK_SIZE));
    std::memcpy(buffer, level.buffer_start, SI_BLOCK_SIZE);
    si_stream_entry* entry = si_stream_entry_of(level.stream);
    if (!si_seek_to(entry->descriptor, level.file_offset)) {
        mm_free_vblock(mm_iblock_pool, buffer);
        --si_module.top;
        return SI_SEEK_FAILED;
    }
    si_take_level(level, buffer);
    ++entry->open_count;
    return SI_OK;
}

// Replaces the current reading level by one reading stream h.
si_result si_switch_stream(si_stream h) {
    si_result status = si_close_stream();
    if (status != SI_OK) return status;
    int found = si_module.top;
    while (found >= 0 && si_module.levels[found].stream != h) --found;
    status = found >= 0 ? si_open_copy(si_module.levels[found]) : si_open_stream(h);
    // The caller still counts on a level of its own: keep one, reading
    // nothing, so that its closing pairs with its opening.
    if (status != SI_OK) si_open_stream(0);
    return status;
}

// Whether the byte at the read position, after any refill at the end of the
// data or of the ring, is a NUL byte of the file (not at the end of input).
// At the end of input the read position stands at the fill end, which a
// NUL byte of the file never does.
bool si_at_file_nul() {
    return si_fill_to_byte() == '\0' && si_state.read_position != si_state.fill_end;
}

// Re-reads a text whose start was overwritten in the ring: from the file,
// at the mark's saved position, into a fresh pool block. Reading ends where
// it was.
const char* si_reread_text() {
    si_reader& s = si_state;
    uint32_t length = si_text_length();
    si_release_text_block();
    auto* block = static_cast<char*>(mm_get_vblock(mm_iblock_pool, length));
    s.text_area = block;
    if (si_move_to_lost_mark() != SI_OK) si_file_failure(MSG_READERROR);
    si_reset_mark();
    // The text holds the file's NUL bytes as the ring held them (the length
    // counts them); they were reported when first read.
    for (uint32_t i = 0; i < length; ++i) {
        if (si_at_file_nul()) {
            si_skip_nul();
            block[i] = '\0';
        } else {
            block[i] = static_cast<char>(si_next_char());
        }
    }
    return block;
}

}  // namespace

si_result si_initialize() {
    if (si_module.started) return SI_OK;
    si_streams_create();
    si_reader& s = si_state;
    s.text_area = si_static_text;
    s.stream = 0;
    s.descriptor = -1;
    si_module.null_buffer = static_cast<char*>(mm_get_vblock(mm_iblock_pool, 2));
    s.buffer_start = si_module.null_buffer;
    si_reset_buffer();
    s.buffer_limit = s.buffer_start;
    si_reset_mark();
    s.end_of_file = true;
    si_module.top = -1;
    si_module.levels = static_cast<si_level*>(
        mm_get_vblock(mm_iblock_pool, SI_STACK_LEVELS * uint32_t{sizeof(si_level)}));
    si_module.started = true;
    return SI_OK;
}

si_result si_terminate() {
    if (!si_module.started) return SI_OK;
    si_release_text_block();
    // Unwind without positioning descriptors: nothing is read any more.
    while (si_module.top >= 0) {
        si_leave_current();
        const si_level& level = si_module.levels[si_module.top--];
        si_take_level(level, level.buffer_start);
    }
    mm_free_vblock(mm_iblock_pool, si_module.levels);
    for (uint32_t h = 2; h <= si_highest_stream(); ++h) {
        si_stream_entry* entry = si_stream_entry_of(static_cast<si_stream>(h));
        if (entry->open_count > 0 && entry->descriptor >= 0) host_file_close(entry->descriptor);
        entry->descriptor = -1;
        entry->open_count = 0;
    }
    si_streams_release();
    mm_free_vblock(mm_iblock_pool, si_module.null_buffer);
    if (si_module.notes != nullptr) mm_free_vblock(mm_iblock_pool, si_module.notes);
    si_module = si_reader_module{};
    si_state = si_reader{};
    si_state.descriptor = -1;
    return SI_OK;
}

si_result si_open_stream(si_stream h) {
    if (si_module.levels == nullptr) return SI_NOT_INITIALIZED;
    if (h > si_highest_stream()) return SI_BAD_STREAM;
    if (!si_push_level()) return SI_STACK_FULL;
    char* buffer = h == 0 ? si_module.null_buffer
                          : static_cast<char*>(mm_get_vblock(mm_iblock_pool, SI_BLOCK_SIZE));
    int descriptor;
    si_result status = si_attach_descriptor(h, &descriptor);
    if (status != SI_OK) {
        if (h != 0) mm_free_vblock(mm_iblock_pool, buffer);
        --si_module.top;
        return status;
    }
    si_reader& s = si_state;
    s.stream = h;
    s.descriptor = descriptor;
    s.buffer_start = buffer;
    si_reset_buffer();
    si_reset_mark();
    ++si_stream_entry_of(h)->open_count;
    return SI_OK;
}

si_result si_close_stream() {
    if (si_module.top < 0) return SI_STACK_EMPTY;
    const si_level& level = si_module.levels[si_module.top];
    // Position the resumed stream first, so that a failure leaves the
    // current stream and the stack as they were.
    if (level.stream != 0 &&
        !si_seek_to(si_stream_entry_of(level.stream)->descriptor, level.file_offset))
        return SI_SEEK_FAILED;
    si_leave_current();
    si_take_level(level, level.buffer_start);
    --si_module.top;
    return SI_OK;
}

uint16_t si_file_depth() {
    return static_cast<uint16_t>(si_module.top + 1);
}

si_stream si_level_stream(uint16_t depth) {
    if (depth == 0 || depth > si_module.top + 1) return 0;
    if (depth == si_module.top + 1) return si_state.stream;
    return si_module.levels[depth].stream;
}

bool si_set_quiet(bool quiet) {
    const bool was = si_module.quiet;
    si_module.quiet = quiet;
    return was;
}

int si_next_byte() {
    if (si_at_file_nul()) {
        si_skip_nul();
        return 0;
    }
    return si_next_char();
}

si_result si_back_to_mark() {
    si_reader& s = si_state;
    if (s.lost_count == 0) {
        s.read_position = s.mark_position;
        s.line = s.mark_line;
        s.column = s.mark_column;
        return SI_OK;
    }
    const si_result status = si_move_to_lost_mark();
    if (status == SI_OK) si_reset_mark();
    return status;
}

char si_fill_to_byte() {
    si_reader& s = si_state;
    while (*s.read_position == '\0' &&
           (s.read_position == s.fill_end || s.read_position == s.buffer_limit)) {
        if (s.read_position == s.fill_end && s.end_of_file) break;
        si_refill();
    }
    return *s.read_position;
}

int si_get_char() {
    return si_next_char();
}

void si_refill() {
    si_reader& s = si_state;
    if (s.read_position == s.fill_end) {
        si_read_block();
    } else if (s.read_position == s.buffer_limit) {
        s.read_position = s.buffer_start;
    } else {
        si_skip_nul();
    }
    if (s.mark_position == s.buffer_limit) s.mark_position = s.buffer_start;
}

si_result si_back_up(uint32_t n) {
    si_reader& s = si_state;
    if (n > si_retained()) return SI_CANT_BACK_UP;
    const uint32_t text_before = si_text_length();
    uint32_t line_feeds = 0;
    uint32_t columns = 0;
    char* p = s.read_position;
    for (uint32_t i = 0; i < n; ++i) {
        p = si_ring_back(p);
        if (*p == '\n') {
            ++line_feeds;
        } else if (*p != '\0') {
            ++columns;
        }
    }
    s.read_position = p;
    if (line_feeds == 0) {
        s.column -= columns;
        return SI_OK;
    }
    s.line -= line_feeds;
    // Still inside the lexeme on the mark's line: the mark tells the column
    // even when the line's start is no longer in the ring.
    if (s.line == s.mark_line && n <= text_before) {
        s.column = s.mark_column + (text_before - n);
    } else {
        s.column = si_column_at(p);
    }
    return SI_OK;
}

void si_mark(si_position* position) {
    si_reset_mark();
    if (position != nullptr) *position = si_position_of(si_state.line, si_state.column);
}

void si_get_position(si_position* position) {
    *position = si_position_of(si_state.line, si_state.column);
}

void si_get_mark_position(si_position* position) {
    *position = si_position_of(si_state.mark_line, si_state.mark_column);
}

uint32_t si_text_length() {
    const si_reader& s = si_state;
    if (s.read_position >= s.mark_position)
        return static_cast<uint32_t>(s.read_position - s.mark_position) + s.lost_count;
    return static_cast<uint32_t>(SI_BUFFER_SIZE - (s.mark_position - s.read_position)) +
           s.lost_count;
}

const char* si_text() {
    si_reader& s = si_state;
    if (s.lost_count != 0) return si_reread_text();
    if (s.mark_position <= s.read_position) return s.mark_position;
    // The text wraps round the ring: assemble it in one piece.
    si_release_text_block();
    const uint32_t length = si_text_length();
    if (length >= SI_STATIC_TEXT_SIZE)
        s.text_area = static_cast<char*>(mm_get_vblock(mm_iblock_pool, length));
    const size_t head = static_cast<size_t>(s.buffer_limit - s.mark_position);
    std::memcpy(s.text_area, s.mark_position, head);
    std::memcpy(s.text_area + head, s.buffer_start, length - head);
    return s.text_area;
}

si_result si_set_position(si_position position) {
    if (position.stream == 0 || position.stream > si_highest_stream()) return SI_BAD_STREAM;
    if (position.stream != si_state.stream) {
        si_result status = si_switch_stream(position.stream);
        if (status != SI_OK) return status;
    }
    return si_move_to(position.line, position.column);
}

si_place si_mark_place() {
    return {si_state.stream, si_state.mark_line, si_state.mark_column};
}

si_result si_return_to(const si_place& place) {
    if (place.stream == 0 || place.stream > si_highest_stream()) return SI_BAD_STREAM;
    if (place.stream != si_state.stream) {
        si_result status = si_switch_stream(place.stream);
        if (status != SI_OK) return status;
    }
    return si_move_to(place.line, place.column);
}

si_result si_set_line_column(uint32_t line, uint32_t column) {
    if (si_state.stream == 0) return SI_BAD_STREAM;
    return si_move_to(line, column);
}

si_result si_move_to_lost_mark() {
    si_reader& s = si_state;
    const si_result status = si_set_line_column(s.saved_mark_line, s.saved_mark_column);
    if (status != SI_OK) return status;
    // Moving forward stops before the NUL bytes at the column; those that
    // preceded the mark are passed (they were reported when first read).
    for (uint32_t k = s.saved_mark_nuls; k > 0 && si_at_file_nul(); --k) si_skip_nul();
    return SI_OK;
}

void si_line_too_long() {
    si_report_long_line();
}

}  // namespace qrx
