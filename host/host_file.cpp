// Source-file access by descriptor, with the text-mode input
// translation the rest of the system expects (CR LF and a lone CR read as
// LF, Ctrl-Z ends the file). Small regular files may be kept whole in memory
// for the run and read again from there; others are read through a
// read-ahead block per open descriptor. Either way the offsets given out and
// taken are those of the bytes delivered, exactly as if every read went to
// the file.
#include "host/host_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/host_system.h"

namespace qrx {

namespace {

constexpr char HOST_CTRL_Z = 0x1A;

using ssize_t = int64_t;

ssize_t host_system_read(int descriptor, char* buffer, size_t count) {
    return host_sys_read(descriptor, buffer, count);
}

// A read-ahead block: bytes [start, start + length) of the file, of which
// the first `used` have been delivered; the descriptor itself stands at
// start + length. Source input keeps a few files open at once (a file and
// the files it includes), so a few blocks serve them all.
constexpr size_t HOST_READ_AHEAD = 1 << 16;
constexpr int HOST_READ_AHEAD_BLOCKS = 4;
struct read_ahead {
    int descriptor = -1;
    int64_t start = 0;
    size_t length = 0;
    size_t used = 0;
    uint32_t last_use = 0;
    char* data = nullptr;
};
read_ahead blocks[HOST_READ_AHEAD_BLOCKS];
uint32_t use_clock = 0;

read_ahead* block_of(int descriptor) {
    if (descriptor < 0) return nullptr;  // a free block's mark
    for (read_ahead& b : blocks) {
        if (b.descriptor == descriptor) {
            b.last_use = ++use_clock;
            return &b;
        }
    }
    return nullptr;
}

// Gives a block to descriptor, which stands at offset `at`: a free one or
// the one used longest ago, whose descriptor is first put back where its
// reading stands.
read_ahead* new_block(int descriptor, int64_t at) {
    read_ahead* chosen = &blocks[0];
    for (read_ahead& b : blocks) {
        if (b.descriptor < 0) {
            chosen = &b;
            break;
        }
        if (b.last_use < chosen->last_use) chosen = &b;
    }
    if (chosen->descriptor >= 0 && chosen->used != chosen->length) {
        host_sys_seek(chosen->descriptor, chosen->start + static_cast<int64_t>(chosen->used),
                      false);
    }
    if (chosen->data == nullptr) chosen->data = new char[HOST_READ_AHEAD];
    chosen->descriptor = descriptor;
    chosen->start = at;
    chosen->length = 0;
    chosen->used = 0;
    chosen->last_use = ++use_clock;
    return chosen;
}

// Kept contents: while keeping is on, the first opening of a name that is a
// regular file of at most HOST_KEPT_FILE_LIMIT bytes (HOST_KEPT_TOTAL_LIMIT
// for all together) reads the whole file and closes it at once; that opening
// and every later one of the same name read from memory through descriptors
// given out here, each with its own offset. A file that changes during the
// run is read as it was first seen. The numbers given out lie far above any
// the system gives (a process never has a billion files open).
constexpr int64_t HOST_KEPT_FILE_LIMIT = int64_t{1} << 20;
constexpr int64_t HOST_KEPT_TOTAL_LIMIT = int64_t{64} << 20;
constexpr int HOST_OWN_DESCRIPTORS = 1 << 30;

struct name_hash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};
using kept_bytes = std::shared_ptr<const std::string>;
std::unordered_map<std::string, kept_bytes, name_hash, std::equal_to<>> kept;
bool keeping = false;
int64_t kept_total = 0;

struct own_descriptor {
    kept_bytes bytes;  // null when the number is free
    int64_t offset = 0;
};
std::vector<own_descriptor> own;

own_descriptor* own_of(int descriptor) {
    if (descriptor < HOST_OWN_DESCRIPTORS) return nullptr;
    const size_t index = static_cast<size_t>(descriptor - HOST_OWN_DESCRIPTORS);
    return index < own.size() && own[index].bytes ? &own[index] : nullptr;
}

int new_own_descriptor(kept_bytes bytes) {
    size_t index = 0;
    while (index < own.size() && own[index].bytes) ++index;
    if (index == own.size()) own.emplace_back();
    own[index] = {std::move(bytes), 0};
    return HOST_OWN_DESCRIPTORS + static_cast<int>(index);
}

// Reads as ::read would at the delivered offset. A descriptor that cannot
// be positioned (a pipe) is read directly.
ssize_t host_raw_read(int descriptor, char* buffer, size_t count) {
    if (own_descriptor* d = own_of(descriptor)) {
        const int64_t size = static_cast<int64_t>(d->bytes->size());
        if (d->offset >= size) return 0;
        const size_t n = std::min(count, static_cast<size_t>(size - d->offset));
        std::memcpy(buffer, d->bytes->data() + d->offset, n);
        d->offset += static_cast<int64_t>(n);
        return static_cast<ssize_t>(n);
    }
    read_ahead* b = block_of(descriptor);
    if (b == nullptr) {
        const int64_t at = host_sys_seek(descriptor, 0, true);
        if (at < 0) return host_system_read(descriptor, buffer, count);
        b = new_block(descriptor, at);
    }
    if (b->used == b->length) {
        ssize_t n = host_system_read(descriptor, b->data, HOST_READ_AHEAD);
        if (n < 0) return n;
        b->start += static_cast<int64_t>(b->length);
        b->length = static_cast<size_t>(n);
        b->used = 0;
        if (n == 0) return 0;
    }
    size_t n = b->length - b->used;
    if (n > count) n = count;
    std::memcpy(buffer, b->data + b->used, n);
    b->used += n;
    return static_cast<ssize_t>(n);
}

int64_t delivered_offset(int descriptor) {
    if (own_descriptor* d = own_of(descriptor)) return d->offset;
    if (read_ahead* b = block_of(descriptor)) return b->start + static_cast<int64_t>(b->used);
    return host_sys_seek(descriptor, 0, true);
}

int64_t move_to(int descriptor, int64_t offset) {
    if (own_descriptor* d = own_of(descriptor)) {
        if (offset < 0) return -1;
        d->offset = offset;
        return offset;
    }
    if (read_ahead* b = block_of(descriptor)) {
        if (offset >= b->start && offset <= b->start + static_cast<int64_t>(b->length)) {
            b->used = static_cast<size_t>(offset - b->start);
            return offset;
        }
        const int64_t at = host_sys_seek(descriptor, offset, false);
        if (at < 0) return -1;
        b->start = at;
        b->length = 0;
        b->used = 0;
        return at;
    }
    return host_sys_seek(descriptor, offset, false);
}

// The byte at offset `at` and the file's size, the descriptor left where it
// stands.
bool byte_at(int descriptor, int64_t at, char* byte) {
    if (own_descriptor* d = own_of(descriptor)) {
        if (at < 0 || at >= static_cast<int64_t>(d->bytes->size())) return false;
        *byte = (*d->bytes)[static_cast<size_t>(at)];
        return true;
    }
    return host_sys_byte_at(descriptor, at, byte);
}

int64_t size_of(int descriptor) {
    if (own_descriptor* d = own_of(descriptor)) return static_cast<int64_t>(d->bytes->size());
    return host_sys_size(descriptor);
}

// Line ends within buffer[0, length): a carriage return directly followed by
// a line feed is removed, any other one becomes a line feed (a lone carriage
// return ends a line, as in old Mac files). A carriage return in the last
// byte stays: the next byte decides. Returns the new length.
size_t host_translate_cr(char* buffer, size_t length) {
    char* out = static_cast<char*>(std::memchr(buffer, '\r', length));
    if (out == nullptr) return length;
    const char* in = out;
    const char* end = buffer + length;
    while (in < end) {
        if (*in == '\r' && in + 1 < end) {
            if (in[1] == '\n') ++in;
            *out++ = '\n';
            ++in;
            continue;
        }
        *out++ = *in++;
    }
    return static_cast<size_t>(out - buffer);
}

// Every file opened for reading, by device and inode, so that no output
// replaces a file the run has read.
struct file_identity_hash {
    size_t operator()(const host_file_id& id) const {
        return std::hash<uint64_t>()(id.volume * 0x9E3779B97F4A7C15u ^ id.index);
    }
};
std::unordered_set<host_file_id, file_identity_hash> files_read;

// Names read through a descriptor kept open (see host_file_adopt).
struct adopted_file {
    std::string name;
    int descriptor;
    int live;  // the descriptor given out by host_file_open, or -1
};
std::vector<adopted_file> adopted;

// A new descriptor at the start of an adopted file, -1 when name is none
// (errno 0) or it cannot be given.
int open_adopted(const char* name, bool* found) {
    *found = false;
    for (adopted_file& file : adopted) {
        if (file.name != name) continue;
        *found = true;
        if (file.live >= 0) {
            errno = EBUSY;
            return -1;
        }
        int descriptor = host_sys_duplicate(file.descriptor);
        if (descriptor < 0) return -1;
        if (host_sys_seek(descriptor, 0, false) != 0) {
            host_sys_close(descriptor);
            return -1;
        }
        file.live = descriptor;
        return descriptor;
    }
    return -1;
}

// The whole of the file open on `descriptor`, of `size` bytes by its check,
// read for keeping under `name`; null (the descriptor at the file's start)
// when it is too large, does not end where its size said, or a read fails.
kept_bytes read_whole(const char* name, int descriptor, int64_t size) {
    if (size < 0 || size > HOST_KEPT_FILE_LIMIT || kept_total + size > HOST_KEPT_TOTAL_LIMIT)
        return nullptr;
    // One byte more than the size: a file grown since its check shows.
    auto bytes = std::make_shared<std::string>(static_cast<size_t>(size) + 1, '\0');
    size_t total = 0;
    for (;;) {
        const int64_t n = host_sys_read(descriptor, bytes->data() + total, bytes->size() - total);
        if (n < 0 || (n > 0 && total + static_cast<size_t>(n) == bytes->size())) {
            host_sys_seek(descriptor, 0, false);
            return nullptr;
        }
        total += static_cast<size_t>(n);
        if (n == 0 || total == static_cast<size_t>(size)) break;
    }
    bytes->resize(total);
    kept_total += static_cast<int64_t>(total);
    kept_bytes shared = std::move(bytes);
    kept.emplace(name, shared);
    return shared;
}

// A block left for this number by a descriptor closed elsewhere is stale;
// the new descriptor stands at the file's start, so its block begins there
// without asking the system where it stands.
int start_reading(int descriptor) {
    if (read_ahead* b = block_of(descriptor)) b->descriptor = -1;
    new_block(descriptor, 0);
    return descriptor;
}

}  // namespace

void host_file_adopt(const char* name, int descriptor) {
    adopted.push_back({name, descriptor, -1});
}

void host_file_release_adopted() {
    for (adopted_file& file : adopted) host_sys_close(file.descriptor);
    adopted.clear();
}

bool host_file_read_by_run(const char* path) {
    host_file_id id;
    return host_sys_path_identity(path, &id) && files_read.count(id) != 0;
}

void host_file_keep_contents(bool on) {
    keeping = on;
    if (on) return;
    kept.clear();  // descriptors still open keep their bytes
    kept_total = 0;
}

bool host_file_known(const char* path) {
    return kept.find(std::string_view(path)) != kept.end();
}

int host_file_open(const char* name, host_open_failure* failure) {
    host_open_failure ignored;
    if (failure == nullptr) failure = &ignored;
    *failure = host_open_failure::NONE;
    bool is_adopted = false;
    int descriptor = open_adopted(name, &is_adopted);
    if (is_adopted) {
        if (descriptor < 0) *failure = host_open_failure::FAILED;
        return descriptor < 0 ? -1 : start_reading(descriptor);
    }
    if (auto known = kept.find(std::string_view(name)); known != kept.end())
        return new_own_descriptor(known->second);
    host_source_facts facts;
    descriptor = host_sys_open_source(name, failure, &facts);
    if (descriptor < 0) return -1;
    if (descriptor >= HOST_OWN_DESCRIPTORS) {
        host_sys_close(descriptor);
        *failure = host_open_failure::FAILED;
        errno = EMFILE;
        return -1;
    }
    if (facts.id_known) files_read.insert(facts.id);
    if (keeping) {
        if (kept_bytes bytes = read_whole(name, descriptor, facts.size)) {
            host_sys_close(descriptor);
            return new_own_descriptor(std::move(bytes));
        }
    }
    host_sys_reads_wait(descriptor);
    return start_reading(descriptor);
}

int32_t host_file_read(int descriptor, char* out, uint32_t count) {
    if (count == 0) return 0;
    // Read through a scratch block: the bytes of `out` past the length
    // delivered (after a Ctrl-Z or dropped carriage returns) stay as they
    // were, for the caller may keep older text there.
    static char buffer[HOST_READ_AHEAD];
    if (count > sizeof buffer) count = sizeof buffer;
    ssize_t got = host_raw_read(descriptor, buffer, count);
    if (got <= 0) return got == 0 ? 0 : -1;
    size_t length = static_cast<size_t>(got);

    // Ctrl-Z: deliver what precedes it and leave the descriptor on it.
    bool ended = false;
    if (const void* z = std::memchr(buffer, HOST_CTRL_Z, length)) {
        size_t kept = static_cast<size_t>(static_cast<const char*>(z) - buffer);
        if (move_to(descriptor,
                    delivered_offset(descriptor) - static_cast<int64_t>(length - kept)) < 0) {
            return -1;
        }
        length = kept;
        ended = true;
    }
    length = host_translate_cr(buffer, length);

    // A block ending in a carriage return: it is a line end either way; a
    // line feed after it is taken with it, anything else is left for the
    // next read.
    if (length > 0 && buffer[length - 1] == '\r') {
        buffer[length - 1] = '\n';
        char next;
        ssize_t n = ended ? 0 : host_raw_read(descriptor, &next, 1);
        if (n < 0) return -1;
        if (n == 1 && next != '\n' && move_to(descriptor, delivered_offset(descriptor) - 1) < 0) {
            return -1;
        }
    }
    std::memcpy(out, buffer, length);
    return static_cast<int32_t>(length);
}

int64_t host_file_bytes_after_end(int descriptor) {
    const int64_t at = delivered_offset(descriptor);
    char c;
    if (at < 0 || !byte_at(descriptor, at, &c) || c != HOST_CTRL_Z) return 0;
    const int64_t size = size_of(descriptor);
    if (size <= at + 1) return 0;
    return size - (at + 1);
}

int64_t host_file_seek(int descriptor, int64_t offset) {
    return move_to(descriptor, offset);
}

int64_t host_file_tell(int descriptor) {
    return delivered_offset(descriptor);
}

int host_file_close(int descriptor) {
    if (own_descriptor* d = own_of(descriptor)) {
        d->bytes.reset();
        return 0;
    }
    for (adopted_file& file : adopted) {
        if (file.live == descriptor) file.live = -1;
    }
    if (read_ahead* b = block_of(descriptor)) b->descriptor = -1;
    return host_sys_close(descriptor) == 0 ? 0 : -1;
}

}  // namespace qrx
