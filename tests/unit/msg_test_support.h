// Helpers shared by the runtime, message and listing tests: capturing what
// a routine writes, an exact-match pattern for death tests, and emptying the
// message list and counts between tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/msg/msg.h"
#include "toolkit/msg/msg_internal.h"

namespace qrx {

// What `write` writes to the stream it is given.
template <class F>
std::string capture(F write) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    write(out);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// A regular expression that matches exactly `text`.
inline std::string exactly(const std::string& text) {
    std::string re = "^";
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
        re += c;
    }
    return re + "$";
}

// Marks every stored message printed, releases the list and zeroes the
// counts, so that a test starts with no messages and far from the limits.
inline void discard_messages() {
    for (msg_record* m = msg_state.head; m != nullptr; m = m->next) m->printed = 1;
    msg_clear_messages();
    msg_state.total = 0;
    for (uint32_t& n : msg_state.severity_count) n = 0;
}

}  // namespace qrx
