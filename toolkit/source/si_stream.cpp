// Stream table (source files known by handle, never reused), the order of
// source positions, the line map of inclusions in cumulative line numbers,
// and the directory-name helper used for include paths.
#include <cstring>

#include "host/host.h"
#include "toolkit/pool/mm.h"
#include "toolkit/source/si.h"
#include "toolkit/source/si_internal.h"

namespace qrx {

namespace {

constexpr const char* SI_NULL_STREAM_NAME = "<<null stream>>";
constexpr const char* SI_STDIN_NAME = "standard input";
constexpr const char* SI_BAD_STREAM_NAME = "<<bad stream handle>>";

// Separator that si_dir_name appends: the host's own.
constexpr char SI_DIR_SEPARATOR = HOST_DIR_SEPARATOR;

// The table grows by 256 entries (else 255) while the new capacity stays
// below this bound; growing from 256 that makes 65280 the largest table.
constexpr uint32_t SI_CAPACITY_BOUND = 65534;
constexpr uint32_t SI_FIRST_CAPACITY = 256;

// One inclusion: the stream that begins at a cumulative line.
struct si_line_record {
    uint32_t cumulative_line;
    si_stream stream;
    uint32_t line;
    si_stream source_stream;
    uint32_t source_line;
    si_line_record* next;
    si_line_record* previous;
};

struct si_stream_table {
    si_stream_entry* entries = nullptr;
    uint32_t capacity = 0;
    si_stream highest = 0;
    bool started = false;
    // Line map and its counters (never lowered when an included file ends).
    // The records have a pool of their own: one per inclusion, kept to the
    // end, they would otherwise fill the general pool with chunks and free
    // fragments that every later free there has to walk past.
    mm_pool map_pool = nullptr;
    si_line_record* map_head = nullptr;
    si_line_record* map_tail = nullptr;
    uint32_t cumulative_offset = 0;
    uint16_t include_level = 0;
    si_stream main_stream = 0;
};

si_stream_table si_table;

char* si_pool_copy(const char* text, size_t length, size_t extra) {
    auto* copy = static_cast<char*>(
        mm_get_vblock(mm_iblock_pool, static_cast<uint32_t>(length + extra + 1)));
    std::memcpy(copy, text, length);
    copy[length + extra] = '\0';
    return copy;
}

// The name after its directory part: past the last '/' (on Windows also the
// last '\\' or drive colon).
const char* si_base_of(const char* name) {
#ifdef _WIN32
    return host_file_name_start(name);
#else
    const char* slash = std::strrchr(name, '/');
    return slash == nullptr ? name : slash + 1;
#endif
}

// Capacity after growth, or 0 when the table is at its largest.
uint32_t si_grown_capacity(uint32_t capacity) {
    if (capacity + 256 < SI_CAPACITY_BOUND) return capacity + 256;
    if (capacity + 255 < SI_CAPACITY_BOUND) return capacity + 255;
    return 0;
}

bool si_valid_handle(si_stream stream) {
    return si_table.started && stream <= si_table.highest;
}

void si_line_map_clear() {
    if (si_table.map_pool != nullptr) mm_free_pool(si_table.map_pool);
    si_table.map_head = nullptr;
    si_table.map_tail = nullptr;
    si_table.cumulative_offset = 0;
    si_table.include_level = 0;
    si_table.main_stream = 0;
}

void si_line_map_append(uint32_t cumulative_line, si_stream stream) {
    auto* r = static_cast<si_line_record*>(mm_get_fblock(si_table.map_pool));
    *r = {cumulative_line, stream, 1, stream, 1, nullptr, si_table.map_tail};
    if (si_table.map_tail == nullptr) {
        si_table.map_head = r;
    } else {
        si_table.map_tail->next = r;
    }
    si_table.map_tail = r;
}

}  // namespace

void si_streams_create() {
    if (si_table.started) return;
    si_table.capacity = SI_FIRST_CAPACITY;
    si_table.entries = static_cast<si_stream_entry*>(
        mm_get_vblock(mm_iblock_pool, SI_FIRST_CAPACITY * sizeof(si_stream_entry)));
    si_table.entries[0] = {SI_NULL_STREAM_NAME, SI_NULL_STREAM_NAME, -1, 0};
    si_table.entries[1] = {SI_STDIN_NAME, SI_STDIN_NAME, 0, 0};
    si_table.highest = 1;
    si_table.map_pool = mm_open_pool("line map", sizeof(si_line_record), 2048, 0);
    si_line_map_clear();
    si_table.started = true;
}

void si_streams_release() {
    if (!si_table.started) return;
    for (uint32_t h = 2; h <= si_table.highest; ++h) {
        mm_free_vblock(mm_iblock_pool, const_cast<char*>(si_table.entries[h].name));
    }
    mm_free_vblock(mm_iblock_pool, si_table.entries);
    si_line_map_clear();
    mm_close_pool(si_table.map_pool);
    si_table.map_pool = nullptr;
    si_table.entries = nullptr;
    si_table.capacity = 0;
    si_table.highest = 0;
    si_table.started = false;
}

bool si_streams_started() {
    return si_table.started;
}

si_stream_entry* si_stream_entry_of(si_stream stream) {
    return &si_table.entries[stream];
}

si_stream si_highest_stream() {
    return si_table.highest;
}

si_result si_add_stream(const char* name, si_stream* stream) {
    if (!si_table.started) return SI_NOT_INITIALIZED;
    if (name == nullptr) return SI_NULL_NAME;
    uint32_t handle = uint32_t{si_table.highest} + 1;
    if (handle >= si_table.capacity) {
        uint32_t capacity = si_grown_capacity(si_table.capacity);
        if (capacity == 0) return SI_TABLE_FULL;
        si_table.entries = static_cast<si_stream_entry*>(mm_adjust_vblock(
            mm_iblock_pool, si_table.entries, capacity * uint32_t{sizeof(si_stream_entry)}));
        si_table.capacity = capacity;
    }
    char* copy = si_pool_copy(name, std::strlen(name), 0);
    si_table.entries[handle] = {copy, si_base_of(copy), -1, 0};
    si_table.highest = static_cast<si_stream>(handle);
    *stream = si_table.highest;
    return SI_OK;
}

si_result si_lookup_stream(const char* name, si_stream* stream) {
    if (!si_table.started) return SI_NOT_INITIALIZED;
    if (name == nullptr) return SI_NULL_NAME;
    for (uint32_t h = 2; h <= si_table.highest; ++h) {
        if (std::strcmp(si_table.entries[h].name, name) == 0) {
            *stream = static_cast<si_stream>(h);
            return SI_OK;
        }
    }
    return si_add_stream(name, stream);
}

const char* si_stream_name(si_stream stream) {
    return si_valid_handle(stream) ? si_table.entries[stream].name : SI_BAD_STREAM_NAME;
}

const char* si_stream_base_name(si_stream stream) {
    return si_valid_handle(stream) ? si_table.entries[stream].base_name : SI_BAD_STREAM_NAME;
}

bool si_position_after(si_position a, si_position b) {
    if (a.stream != b.stream) return a.stream > b.stream;
    if (a.line != b.line) return a.line > b.line;
    return a.column > b.column;
}

// Opens the stream for an inclusion read from the current line of the
// including file, and records where it begins in cumulative lines. On an
// open failure the counters are restored and its status returned.
si_result si_include_stream(si_stream stream) {
    const uint32_t saved_offset = si_table.cumulative_offset;
    const uint16_t saved_level = si_table.include_level;
    const si_stream saved_main = si_table.main_stream;
    if (si_table.include_level == 0) si_table.main_stream = stream;
    si_table.cumulative_offset += si_state.line - 1;
    ++si_table.include_level;
    const si_result status = si_open_stream(stream);
    if (status != SI_OK) {
        si_table.cumulative_offset = saved_offset;
        si_table.include_level = saved_level;
        si_table.main_stream = saved_main;
        return status;
    }
    si_line_map_append(si_state.line + si_table.cumulative_offset, stream);
    return SI_OK;
}

// A cumulative line before the first record maps to the first line of the
// first record's stream rather than to a line counted back past its start.
si_position si_line_to_position(uint32_t cumulative_line) {
    if (si_table.map_head == nullptr || cumulative_line == 0) return {0, 1, 0};
    const si_line_record* found = si_table.map_head;
    for (const si_line_record* r = si_table.map_head; r != nullptr; r = r->next) {
        if (r->cumulative_line <= cumulative_line) found = r;
    }
    uint32_t line = found->line;
    if (cumulative_line >= found->cumulative_line) line += cumulative_line - found->cumulative_line;
    return {line, 1, found->stream};
}

si_position si_map_position(si_position position) {
    for (const si_line_record* r = si_table.map_tail; r != nullptr; r = r->previous) {
        if (r->stream != position.stream || r->line > position.line) continue;
        if (r->source_stream == r->stream) return position;
        return {position.line + r->source_line - r->line, position.column, r->source_stream};
    }
    return position;
}

const char* si_dir_name(const char* directory) {
    size_t length = std::strlen(directory);
    if (length == 0) return directory;
    char last = directory[length - 1];
    if (last == '\\' || last == '/' || last == ':') return directory;
    char* copy = si_pool_copy(directory, length, 1);
    copy[length] = SI_DIR_SEPARATOR;
    return copy;
}

}  // namespace qrx
