// File access for source input: open read-only, read in text mode, position
// and close, by descriptor. Everything source input asks of the operating
// system goes through these routines.
#pragma once

#include <cstdint>

namespace qrx {

// Why host_file_open refused a name.
enum class host_open_failure : uint8_t {
    NONE,
    FAILED,       // missing, or any other failure of the system's open
    DENIED,       // no permission to read it
    DIRECTORY,    // a directory
    NOT_REGULAR,  // a FIFO, a device, a socket: anything but a regular file
};

// Opens an existing regular file for reading. Returns the descriptor, or -1
// with the reason in *failure (when given). Opening never waits: a FIFO
// without a writer is refused like any other file that is not regular.
int host_file_open(const char* name, host_open_failure* failure = nullptr);

// Reads up to `count` bytes into `buffer` in the text mode the rest of the
// system expects: a carriage return directly before a line feed is dropped
// (also when the pair straddles two reads), a lone carriage return is read
// as a line feed, and a Ctrl-Z byte ends the file.
// Returns the number of bytes stored (0 at the end of the file) or -1 on a
// read error. Interrupted reads are retried. The descriptor is left at the
// raw file offset just past what was delivered (on the Ctrl-Z once one is
// met, so that every later read sees the end of the file), so offsets from
// host_file_tell and given to host_file_seek are plain file offsets. The
// descriptor must be positionable.
int32_t host_file_read(int descriptor, char* buffer, uint32_t count);

// Bytes of the file after the Ctrl-Z that ended its reading: 0 when the
// reading did not end at a Ctrl-Z or the Ctrl-Z is the file's last byte.
// Asked once host_file_read has returned 0.
int64_t host_file_bytes_after_end(int descriptor);

// Moves the descriptor to an absolute offset. Returns the offset, or -1.
int64_t host_file_seek(int descriptor, int64_t offset);

// The descriptor's current offset, or -1 when it cannot be positioned.
int64_t host_file_tell(int descriptor);

// Closes the descriptor. Returns 0, or -1 on failure.
int host_file_close(int descriptor);

// Makes `name` read through `descriptor`, an open file (a temporary file
// already removed from its directory): host_file_open of that name gives a
// new descriptor on it, positioned at its start, and opens no file by name.
// One such opening may be live at a time. The descriptor is owned from here
// on; host_file_release_adopted closes every one.
void host_file_adopt(const char* name, int descriptor);
void host_file_release_adopted();

// While on, the first opening of a name that is a small regular file reads
// it whole and keeps it for the run: later openings of that name ask nothing
// of the system and read what was kept, even when the file has changed
// since (as a compiler reads each header once). Descriptors of kept files
// behave as the others (each has its own offset). Turning keeping off
// forgets every kept file.
void host_file_keep_contents(bool on);

// True when `path` is the name of a kept file: it exists for the run without
// asking the system.
bool host_file_known(const char* path);

// True when `path` names a file (the same device and inode) that
// host_file_open has opened during the run.
bool host_file_read_by_run(const char* path);

}  // namespace qrx
