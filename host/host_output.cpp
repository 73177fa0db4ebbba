// Output files written whole or not at all: each is made as a new file beside
// its target and moved over the target when the run completes, so a run that
// fails leaves the old file as it was. Devices and other files that a move
// cannot replace are written in place. The platform's file primitives are in
// host/<platform>/host_output.cpp.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/host_file.h"
#include "host/host_system.h"

namespace qrx {

namespace {

constexpr char HOST_OUTPUT_TEMPLATE[] = "qrxXXXXXX";
constexpr int HOST_OUTPUT_SLOTS = 4;

// One output being written. `pending` holds the name of the new file while
// it exists under that name; its first byte is set last and cleared first,
// so the signal handler sees either no name or a whole one.
struct host_output_slot {
    FILE* stream;
    char target[HOST_PATH_MAX];   // the name the file is moved to
    char pending[HOST_PATH_MAX];  // the new file; empty when written in place
};

host_output_slot host_outputs[HOST_OUTPUT_SLOTS];

host_output_slot* free_slot() {
    for (host_output_slot& slot : host_outputs) {
        if (slot.stream == nullptr) return &slot;
    }
    return nullptr;
}

host_output_slot* slot_of(FILE* stream) {
    for (host_output_slot& slot : host_outputs) {
        if (stream != nullptr && slot.stream == stream) return &slot;
    }
    return nullptr;
}

// Clears a pending name: first byte first, then the file goes.
void forget_pending(char* pending) {
    if (pending[0] == '\0') return;
    char name[HOST_PATH_MAX];
    strcpy(name, pending);
    pending[0] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    host_sys_remove(name);
}

// Makes the new file beside slot.target, named in slot.pending. Returns its
// stream, or null with errno set.
FILE* make_beside(host_output_slot& slot) {
    char name[HOST_PATH_MAX];
    const char* base = host_file_name_start(slot.target);
    size_t dir_length = static_cast<size_t>(base - slot.target);
    if (dir_length + sizeof HOST_OUTPUT_TEMPLATE > sizeof name) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    memcpy(name, slot.target, dir_length);
    memcpy(name + dir_length, HOST_OUTPUT_TEMPLATE, sizeof HOST_OUTPUT_TEMPLATE);
    const int descriptor = host_sys_create_new(name, sizeof name);
    if (descriptor < 0) return nullptr;
    size_t length = strlen(name);
    memcpy(slot.pending + 1, name + 1, length);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.pending[0] = name[0];
    std::atomic_signal_fence(std::memory_order_seq_cst);
    FILE* stream = host_sys_new_file_stream(descriptor, name);
    if (stream == nullptr) {
        int error = errno;
        forget_pending(slot.pending);
        errno = error;
    }
    return stream;
}

// Closes the stream; true when every byte written reached the file.
bool close_stream(FILE* stream) {
    bool ok = fflush(stream) == 0 && !ferror(stream);
    return fclose(stream) == 0 && ok;
}

// Copies the whole of the file `source` to `stream`; a missing source
// copies nothing. False, errno set, when the source cannot be read or the
// copy cannot be written.
bool copy_contents(const char* source, FILE* stream) {
    FILE* from = fopen(source, "rb");
    if (from == nullptr) return errno == ENOENT;
    char buffer[65536];
    bool ok = true;
    size_t got;
    while (ok && (got = fread(buffer, 1, sizeof buffer, from)) > 0) {
        ok = fwrite(buffer, 1, got, stream) == got;
    }
    ok = ok && !ferror(from);
    int error = errno;
    fclose(from);
    errno = error;
    return ok;
}

// host_output_open and host_output_open_appending: with `append` the new
// file starts as a copy of the target.
FILE* open_output(const char* name, bool append) {
    host_output_slot* slot = free_slot();
    if (slot == nullptr) {
        errno = EMFILE;
        return nullptr;
    }
    const char* in_place_mode = append ? "ab" : "wb";
    slot->pending[0] = '\0';
    FILE* stream = nullptr;
    if (host_sys_output_target(name, slot->target)) {
        stream = make_beside(*slot);
        if (stream != nullptr && append && !copy_contents(slot->target, stream)) {
            int error = errno;
            fclose(stream);
            forget_pending(slot->pending);
            errno = error;
            return nullptr;
        }
        if (stream == nullptr && (errno == EACCES || errno == EPERM) &&
            host_path_exists(slot->target)) {
            // A directory closed to new files: a file already in it is
            // written in place, as it always could be.
            stream = fopen(name, in_place_mode);
        }
    } else {
        slot->target[0] = '\0';
        stream = fopen(name, in_place_mode);
    }
    slot->stream = stream;
    return stream;
}

}  // namespace

FILE* host_output_open(const char* name) {
    return open_output(name, false);
}

FILE* host_output_open_appending(const char* name) {
    return open_output(name, true);
}

host_output_result host_output_close(FILE* stream) {
    host_output_slot* slot = slot_of(stream);
    if (slot == nullptr) return close_stream(stream) ? HOST_OUTPUT_DONE : HOST_OUTPUT_WRITE_FAILED;
    slot->stream = nullptr;
    bool written = close_stream(stream);
    if (slot->pending[0] == '\0') return written ? HOST_OUTPUT_DONE : HOST_OUTPUT_WRITE_FAILED;
    host_output_result result = HOST_OUTPUT_DONE;
    if (!written) {
        result = HOST_OUTPUT_WRITE_FAILED;
    } else if (host_file_read_by_run(slot->target)) {
        result = HOST_OUTPUT_READ_BY_RUN;
    } else if (!host_sys_replace(slot->pending, slot->target)) {
        result = HOST_OUTPUT_WRITE_FAILED;
    } else {
        slot->pending[0] = '\0';
    }
    forget_pending(slot->pending);
    return result;
}

void host_output_discard(FILE* stream) {
    host_output_slot* slot = slot_of(stream);
    if (slot == nullptr) return;
    slot->stream = nullptr;
    fclose(stream);
    forget_pending(slot->pending);
}

void host_output_remove_pending() {
    for (host_output_slot& slot : host_outputs) {
        if (slot.pending[0] == '\0') continue;
        if (memchr(slot.pending, '\0', sizeof slot.pending) == nullptr) continue;
        host_sys_remove(slot.pending);
    }
}

void host_output_reset() {
    for (host_output_slot& slot : host_outputs) {
        forget_pending(slot.pending);
        slot.stream = nullptr;
    }
}

}  // namespace qrx
