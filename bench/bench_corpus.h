// A generated benchmark input: a temporary source file made of a list of
// lines repeated up to a size, between an optional head and tail, written
// once and removed when the object goes.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <span>
#include <string>

struct bench_corpus {
    std::string name;  // "/tmp/<tag>_XXXXXX.F" with the X's filled in
    size_t size = 0;   // bytes written

    // The lines repeat, whole rounds at a time, until the text holds at least
    // bytes characters after head; tail follows.
    bench_corpus(const char* tag, std::span<const char* const> lines, size_t bytes,
                 const char* head = "", const char* tail = "") {
        name = std::string("/tmp/") + tag + "_XXXXXX.F";
        const int fd = mkstemps(name.data(), 2);
        if (fd < 0) abort();
        std::string text = head;
        while (text.size() < bytes) {
            for (const char* line : lines) text += line;
        }
        text += tail;
        if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) abort();
        close(fd);
        size = text.size();
    }
    ~bench_corpus() { unlink(name.c_str()); }
    bench_corpus(const bench_corpus&) = delete;
    bench_corpus& operator=(const bench_corpus&) = delete;
};
