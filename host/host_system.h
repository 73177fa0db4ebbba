// The primitives the shared layers of the host (the source files of
// host_file.cpp, the outputs of host_output.cpp, the help of host_help.cpp)
// ask of the operating system, one implementation per platform; nothing
// outside host/ includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "host/host_file.h"

namespace qrx {

// One file, whatever name reaches it: a device (volume) and its number there.
struct host_file_id {
    uint64_t volume;
    uint64_t index;
    bool operator==(const host_file_id&) const = default;
};

// Reads up to count bytes at the descriptor's offset, retrying interrupted
// reads. Returns the count read, 0 at the end, -1 on an error.
int64_t host_sys_read(int descriptor, char* buffer, size_t count);

// Moves the descriptor to offset (from the start, or from where it stands
// when relative is set). Returns the new offset, or -1 (a pipe, say).
int64_t host_sys_seek(int descriptor, int64_t offset, bool relative);

int host_sys_close(int descriptor);

// A new descriptor on the same open file; -1 on failure.
int host_sys_duplicate(int descriptor);

// The byte at offset `at`, read without moving the descriptor.
bool host_sys_byte_at(int descriptor, int64_t at, char* byte);

// The file's size in bytes, -1 when unknown.
int64_t host_sys_size(int descriptor);

bool host_sys_path_identity(const char* path, host_file_id* id);

// What the check of a newly opened source file learnt: its identity (when
// known) and its size.
struct host_source_facts {
    host_file_id id;
    bool id_known;
    int64_t size;
};

// Opens an existing regular file for reading, never waiting (a FIFO without
// a writer is refused), and fills *facts. Returns the descriptor, or -1
// with the reason in *failure and errno set. Reads of the descriptor need
// not wait for data until host_sys_reads_wait has been called on it.
int host_sys_open_source(const char* name, host_open_failure* failure, host_source_facts* facts);
void host_sys_reads_wait(int descriptor);

// Outputs written whole or not at all (host_output.cpp).

// The name to move a finished output to for `name` (HOST_PATH_MAX
// characters in target): false when name is nothing a move may replace (a
// device, a directory, any other file that is not a regular one), which is
// then written in place. A symbolic link is followed, so the link stays.
bool host_sys_output_target(const char* name, char* target);
// Makes the name in name_template (ending in "XXXXXX") unique and creates
// that file exclusively for writing. Returns its descriptor, or -1 with
// errno set (EACCES when the directory takes no new file).
int host_sys_create_new(char* name_template, size_t capacity);
// A write stream on descriptor, whose file `name` is given what a file
// newly made by the user would get (the mode the umask leaves; no temporary
// attribute). Null on failure, errno set and the descriptor closed.
FILE* host_sys_new_file_stream(int descriptor, const char* name);
// Removes the file name; async-signal-safe.
void host_sys_remove(const char* name);
// Moves the file from over the file to, replacing it.
bool host_sys_replace(const char* from, const char* to);

// Help (host_help.cpp).

// Writes into buffer the directory of program_path followed by `relative`.
// False when that does not fit.
bool host_sys_help_file_path(const char* program_path, const char* relative, char* buffer,
                             size_t capacity);
// Runs the pager on the help file at help_path; true when it ran and ended
// well.
bool host_sys_page_file(const char* help_path);
// Runs the pager on the text built into the program.
bool host_sys_page_builtin_text();

}  // namespace qrx
