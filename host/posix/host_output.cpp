// Output files written whole or not at all: each is made as a new file beside
// its target and renamed over the target when the run completes, so a run
// that fails leaves the old file as it was. Devices and other files that a
// rename cannot replace are written in place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "host/host_file.h"

namespace qrx {

namespace {

constexpr char HOST_OUTPUT_TEMPLATE[] = "qrxXXXXXX";
constexpr int HOST_OUTPUT_SLOTS = 4;

// One output being written. `pending` holds the name of the new file while
// it exists under that name; its first byte is set last and cleared first,
// so the signal handler sees either no name or a whole one.
struct host_output_slot {
    FILE* stream;
    char target[HOST_PATH_MAX];   // the name the file is renamed to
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
    unlink(name);
}

// The mode a file created now with 0666 would get.
mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// True when name can be replaced by a rename: it does not exist, or it is a
// regular file outside the system's device and process trees. A symbolic
// link to a regular file is followed, so that the link stays and its target
// is replaced; `target` receives the name to rename to.
bool replaceable(const char* name, char* target) {
    if (strncmp(name, "/dev/", 5) == 0 || strncmp(name, "/proc/", 6) == 0) return false;
    struct stat info;
    if (lstat(name, &info) != 0) {
        if (errno != ENOENT || strlen(name) >= HOST_PATH_MAX) return false;
        strcpy(target, name);
        return true;
    }
    if (S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(name, resolved) == nullptr || strlen(resolved) >= HOST_PATH_MAX) return false;
        if (stat(resolved, &info) != 0 || !S_ISREG(info.st_mode)) return false;
        if (strncmp(resolved, "/dev/", 5) == 0 || strncmp(resolved, "/proc/", 6) == 0) return false;
        strcpy(target, resolved);
        return true;
    }
    if (!S_ISREG(info.st_mode) || strlen(name) >= HOST_PATH_MAX) return false;
    strcpy(target, name);
    return true;
}

// Makes the new file beside slot.target, named in slot.pending. Returns its
// descriptor, or -1 with errno set.
int make_beside(host_output_slot& slot) {
    char name[HOST_PATH_MAX];
    const char* base = host_file_name_start(slot.target);
    size_t dir_length = static_cast<size_t>(base - slot.target);
    if (dir_length + sizeof HOST_OUTPUT_TEMPLATE > sizeof name) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(name, slot.target, dir_length);
    memcpy(name + dir_length, HOST_OUTPUT_TEMPLATE, sizeof HOST_OUTPUT_TEMPLATE);
    int descriptor = mkostemp(name, O_CLOEXEC);
    if (descriptor < 0) return -1;
    size_t length = strlen(name);
    memcpy(slot.pending + 1, name + 1, length);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.pending[0] = name[0];
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (fchmod(descriptor, new_file_mode()) != 0) {
        int error = errno;
        close(descriptor);
        forget_pending(slot.pending);
        errno = error;
        return -1;
    }
    return descriptor;
}

// Closes the stream; true when every byte written reached the file.
bool close_stream(FILE* stream) {
    bool ok = fflush(stream) == 0 && !ferror(stream);
    return fclose(stream) == 0 && ok;
}

// Copies the whole of the file `source` to `descriptor`; a missing source
// copies nothing. False, errno set, when the source cannot be read or the
// copy cannot be written.
bool copy_contents(const char* source, int descriptor) {
    int from = open(source, O_RDONLY | O_CLOEXEC);
    if (from < 0) return errno == ENOENT;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            ssize_t put = write(descriptor, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
        if (!ok) break;
    }
    int error = errno;
    close(from);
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
    const char* in_place_mode = append ? "a" : "w";
    slot->pending[0] = '\0';
    FILE* stream = nullptr;
    if (replaceable(name, slot->target)) {
        int descriptor = make_beside(*slot);
        if (descriptor >= 0 && append && !copy_contents(slot->target, descriptor)) {
            int error = errno;
            close(descriptor);
            forget_pending(slot->pending);
            errno = error;
            return nullptr;
        }
        if (descriptor >= 0) {
            stream = fdopen(descriptor, "w");
            if (stream == nullptr) {
                close(descriptor);
                forget_pending(slot->pending);
            }
        } else if ((errno == EACCES || errno == EPERM) && access(slot->target, F_OK) == 0) {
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
    } else if (rename(slot->pending, slot->target) != 0) {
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
        unlink(slot.pending);
    }
}

void host_output_reset() {
    for (host_output_slot& slot : host_outputs) {
        forget_pending(slot.pending);
        slot.stream = nullptr;
    }
}

}  // namespace qrx
