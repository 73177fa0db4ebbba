// Fuzz entry over the whole preprocessor: the first input byte picks an
// option set (its high bit, a first line widened past column 65535), the
// rest becomes the input file, and cpp_main runs on it in a
// fresh process with a time limit. Processes come from a small server forked
// at start-up (forking the fuzzer itself for every input is several times
// slower); each worker's coverage is copied back so that it guides the
// fuzzer. Any end other than status 0, 1 or 2, a sanitizer report, a leak
// or a temporary file left behind aborts the fuzzer. With QRX_FUZZ_DIFF=1
// each input runs once more with QRX_NO_SHORTCUTS=1 in the environment
// (the internal switch that turns the screener's and the skipper's
// shortcuts off), with QRX_FUZZ_DIFF=2 a third time with -t=/dev/null -d
// (the lexer traces written nowhere, which turn the shortcuts off too and
// also the lexer's self-loop); any difference from the first run
// in standard output, standard error or exit status aborts the fuzzer too.
// Workers read the clock as it was at start-up, so all runs of an input see
// the same __DATE__ and __TIME__.
#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cpp/driver.h"

using namespace qrx;

// The linker's bounds of the inline 8-bit coverage counters (this unit is
// built without coverage, so the names do not clash with the compiler's).
extern "C" uint8_t __start___sancov_cntrs[];
extern "C" uint8_t __stop___sancov_cntrs[];
// The real exit and clock, reached through -Wl,--wrap=exit,--wrap=time.
extern "C" [[noreturn]] void __real_exit(int status);
extern "C" time_t __real_time(time_t* result);

namespace {

// Option sets; the low seven bits of the input's first byte select one
// (modulo their number). -z and -ansi read '$' as a character of its own,
// which the lexer is given back.
const std::vector<std::vector<const char*>> option_sets = {
    {},
    {"-m"},
    {"-P"},
    {"-c"},
    {"-m", "-g"},
    {"-e"},
    {"-m", "-P", "-c", "-g", "-e"},
    {"-m", "-DA=1", "-DF(x)=x+x", "-UB", "-n", "-a"},
    {"-z"},
    {"-ansi"},
    {"-z", "-m", "-P"},
    {"-ansi", "-m", "-DF(x)=x"},
};

// An input whose first byte has its high bit set is written after this many
// blanks, so that a short input reaches the columns past 65535, which no
// position holds exactly.
constexpr size_t wide_line_blanks = 65530;

constexpr int worker_time_limit_seconds = 10;
constexpr int worker_sanitizer_status = 86;  // a sanitizer report or a leak
constexpr char input_name[] = "a";
// The options each run of an input adds, and each run's output files. The
// second run has the shortcuts turned off through the environment instead.
constexpr int run_count = 3;
constexpr unsigned no_shortcuts_run = 1;
const std::vector<std::vector<const char*>> run_options = {
    {},
    {},
    {"-t=/dev/null", "-d"},
};
constexpr const char* out_names[run_count] = {"out0", "out1", "out2"};
constexpr const char* err_names[run_count] = {"err0", "err1", "err2"};

// A header the input can include beside itself.
constexpr char header_text[] =
    "#ifndef H_GUARD\n#define H_GUARD\n#define H 1\n#define G(a, b) a b a\n      H = G(1, 2)\n"
    "#endif\n";

struct shared_area {
    int copied;
    uint8_t counters[];
};

struct fuzz_state {
    std::string work_dir;  // holds the input, the header, each run's outputs and tmp/
    std::string temp_dir;  // the worker's TMPDIR; must be empty after a run
    shared_area* shared = nullptr;
    size_t counter_count = 0;
    bool in_worker = false;
    bool check_leaks = false;  // in a worker: run the leak check at the end
    unsigned runs = 1;         // runs per input: 1, or 1 + QRX_FUZZ_DIFF
    time_t clock = 0;          // the time every worker reads
    unsigned leak_check_every = 4;
    bool wide = false;     // the current input was written after wide_line_blanks blanks
    int to_server = -1;    // fuzzer -> server: option set, leak-check flag, run number
    int from_server = -1;  // server -> fuzzer: the worker's wait status
};

fuzz_state fuzz;

void die(const char* what) {
    fprintf(stderr, "qrx_fuzz: %s (%s)\n", what, strerror(errno));
    abort();
}

void write_file(const std::string& path, const uint8_t* data, size_t size, size_t blanks = 0) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) die("cannot write a work file");
    if (blanks > 0) {
        const std::string prefix(blanks, ' ');
        if (write(fd, prefix.data(), blanks) != static_cast<ssize_t>(blanks)) {
            die("short write to a work file");
        }
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) die("short write to a work file");
        done += static_cast<size_t>(n);
    }
    close(fd);
}

bool read_all(int fd, void* buffer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        ssize_t n = read(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies the worker's coverage to the shared area, checks for leaks and ends
// the worker without running the fuzzer's own exit handlers.
[[noreturn]] void worker_finish(int status) {
    fflush(stdout);
    fflush(stderr);
    memcpy(fuzz.shared->counters, __start___sancov_cntrs, fuzz.counter_count);
    fuzz.shared->copied = 1;
    if (fuzz.check_leaks && __lsan_do_recoverable_leak_check() != 0) _exit(worker_sanitizer_status);
    _exit(status);
}

void worker_death() {
    _exit(worker_sanitizer_status);
}

[[noreturn]] void run_worker(unsigned option_set, unsigned run) {
    fuzz.in_worker = true;
    memset(__start___sancov_cntrs, 0, fuzz.counter_count);
    __sanitizer_set_death_callback(worker_death);
    alarm(worker_time_limit_seconds);
    int null_fd = open("/dev/null", O_RDONLY);
    int out_fd = open(out_names[run], O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err_fd = open(err_names[run], O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null_fd < 0 || out_fd < 0 || err_fd < 0) _exit(worker_sanitizer_status);
    dup2(null_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    close(null_fd);
    close(out_fd);
    close(err_fd);

    // A fixed array: nothing the harness allocates may stay held.
    char* argv[16];
    int argc = 0;
    argv[argc++] = const_cast<char*>("qrx");
    argv[argc++] = const_cast<char*>("-nologo");
    for (const char* option : run_options[run]) argv[argc++] = const_cast<char*>(option);
    if (run == no_shortcuts_run) setenv("QRX_NO_SHORTCUTS", "1", 1);
    for (const char* option : option_sets[option_set]) argv[argc++] = const_cast<char*>(option);
    argv[argc++] = const_cast<char*>(input_name);
    argv[argc] = nullptr;
    worker_finish(cpp_main(argc, argv));
}

// The server: forks one worker per request and answers with its status.
[[noreturn]] void serve() {
    signal(SIGALRM, SIG_DFL);
    if (chdir(fuzz.work_dir.c_str()) != 0) _exit(1);
    setenv("TMPDIR", fuzz.temp_dir.c_str(), 1);
    unsetenv("include");
    unsetenv("INCLUDE");
    unsetenv("QRX_NO_SHORTCUTS");
    uint8_t request[3];
    while (read_all(fuzz.to_server, request, sizeof request)) {
        pid_t worker = fork();
        if (worker == 0) {
            close(fuzz.to_server);
            close(fuzz.from_server);
            fuzz.check_leaks = request[1] != 0;
            run_worker(request[0], request[2] % run_count);
        }
        int status = worker < 0 ? -1 : 0;
        while (worker > 0 && waitpid(worker, &status, 0) < 0 && errno == EINTR) {
        }
        if (write(fuzz.from_server, &status, sizeof status) != sizeof status) break;
    }
    _exit(0);
}

bool temp_dir_empty() {
    DIR* dir = opendir(fuzz.temp_dir.c_str());
    if (dir == nullptr) return false;
    bool empty = true;
    while (const dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) empty = false;
    }
    closedir(dir);
    return empty;
}

void print_command(unsigned option_set, unsigned run) {
    fprintf(stderr, "qrx -nologo");
    for (const char* option : run_options[run]) fprintf(stderr, " %s", option);
    for (const char* option : option_sets[option_set]) fprintf(stderr, " %s", option);
    fprintf(stderr, " %s", input_name);
    if (fuzz.wide) fprintf(stderr, " (the input written after %zu blanks)", wide_line_blanks);
}

[[noreturn]] void report_worker(const char* what, unsigned option_set, unsigned run) {
    fprintf(stderr, "qrx_fuzz: ");
    print_command(option_set, run);
    fprintf(stderr, " %s; its standard error follows\n", what);
    std::string command = "head -c 20000 '" + fuzz.work_dir + "/" + err_names[run] + "' >&2";
    if (system(command.c_str()) != 0) fprintf(stderr, "(cannot show it)\n");
    abort();
}

// Runs the input once in a worker, adds the worker's coverage to the
// fuzzer's (the larger count of each counter) and checks how it ended.
// Returns its exit status.
int run_once(unsigned option_set, bool check_leaks, unsigned run) {
    fuzz.shared->copied = 0;
    const uint8_t request[3] = {static_cast<uint8_t>(option_set), check_leaks,
                                static_cast<uint8_t>(run)};
    int status = 0;
    if (write(fuzz.to_server, request, sizeof request) != sizeof request ||
        !read_all(fuzz.from_server, &status, sizeof status))
        die("the server stopped");
    if (status == -1) die("the server cannot fork");
    if (fuzz.shared->copied) {
        for (size_t i = 0; i < fuzz.counter_count; ++i) {
            if (fuzz.shared->counters[i] > __start___sancov_cntrs[i])
                __start___sancov_cntrs[i] = fuzz.shared->counters[i];
        }
    }

    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) == SIGALRM) report_worker("exceeded the time limit", option_set, run);
        report_worker("was ended by a signal", option_set, run);
    }
    const int code = WEXITSTATUS(status);
    if (code == worker_sanitizer_status)
        report_worker("reported a sanitizer error or a leak", option_set, run);
    if (code > 2) report_worker("exited with an unexpected status", option_set, run);
    if (!temp_dir_empty()) report_worker("left a temporary file behind", option_set, run);
    return code;
}

std::string read_work_file(const char* name) {
    std::string bytes;
    int fd = open((fuzz.work_dir + "/" + name).c_str(), O_RDONLY);
    if (fd < 0) die("cannot read a worker's output");
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) die("cannot read a worker's output");
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return bytes;
}

// Up to 60 bytes of one run's stream from a little before the offset, in C
// notation.
void print_excerpt(const std::string& bytes, size_t offset) {
    const size_t from = offset > 20 ? offset - 20 : 0;
    const size_t to = std::min(bytes.size(), from + 60);
    fprintf(stderr, "  [%zu..%zu) \"", from, to);
    for (size_t i = from; i < to; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            fprintf(stderr, "\\n");
        } else if (c == '\t') {
            fprintf(stderr, "\\t");
        } else if (c == '"' || c == '\\') {
            fprintf(stderr, "\\%c", c);
        } else if (c >= ' ' && c < 127) {
            fputc(c, stderr);
        } else {
            fprintf(stderr, "\\x%02x", c);
        }
    }
    fprintf(stderr, "\"\n");
}

// Compares one stream of two runs; prints where they part.
bool same_stream(const char* stream, const char* first_name, const char* second_name) {
    const std::string first = read_work_file(first_name);
    const std::string second = read_work_file(second_name);
    if (first == second) return true;
    size_t offset = 0;
    while (offset < first.size() && offset < second.size() && first[offset] == second[offset])
        ++offset;
    fprintf(stderr, "qrx_fuzz: %s differs at offset %zu (%zu bytes, then %zu)\n", stream, offset,
            first.size(), second.size());
    print_excerpt(first, offset);
    print_excerpt(second, offset);
    return false;
}

// Whether run gave what the first run gave; prints every difference.
bool same_as_first(unsigned option_set, unsigned run, int code, int run_code) {
    bool same = same_stream("standard output", out_names[0], out_names[run]);
    same = same_stream("standard error", err_names[0], err_names[run]) && same;
    if (code != run_code) {
        fprintf(stderr, "qrx_fuzz: exit status differs (%d, then %d)\n", code, run_code);
        same = false;
    }
    if (!same) {
        fprintf(stderr, "qrx_fuzz: the runs compared: ");
        print_command(option_set, 0);
        fprintf(stderr, ", then ");
        print_command(option_set, run);
        fprintf(stderr, "\n");
    }
    return same;
}

}  // namespace

// Every exit of the preprocessor in a worker comes here, and the fuzzer's
// own exit, which removes the work directory (after a finding it stays).
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (fuzz.in_worker) worker_finish(status);
    if (!fuzz.work_dir.empty()) {
        for (const char* name : {input_name, "b"}) unlink((fuzz.work_dir + "/" + name).c_str());
        for (int run = 0; run < run_count; ++run) {
            unlink((fuzz.work_dir + "/" + out_names[run]).c_str());
            unlink((fuzz.work_dir + "/" + err_names[run]).c_str());
        }
        rmdir(fuzz.temp_dir.c_str());
        rmdir(fuzz.work_dir.c_str());
    }
    __real_exit(status);
}

// The clock of the preprocessor, reached through -Wl,--wrap=time: fixed in a
// worker, so that the runs of an input agree on the date and time.
extern "C" time_t __wrap_time(time_t* result) {
    if (!fuzz.in_worker) return __real_time(result);
    if (result != nullptr) *result = fuzz.clock;
    return fuzz.clock;
}

// Work directory under $QRX_FUZZ_DIR (default /tmp), with the header b and
// an empty tmp/; then the server is started.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = getenv("QRX_FUZZ_DIR");
    std::string pattern =
        std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/qrx-fuzz.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) die("cannot make the work directory");
    fuzz.work_dir = buffer.data();
    fuzz.temp_dir = fuzz.work_dir + "/tmp";
    if (mkdir(fuzz.temp_dir.c_str(), 0700) != 0) die("cannot make the temporary directory");
    write_file(fuzz.work_dir + "/b", reinterpret_cast<const uint8_t*>(header_text),
               sizeof header_text - 1);

    const char* diff = getenv("QRX_FUZZ_DIFF");
    if (diff != nullptr && (strcmp(diff, "1") == 0 || strcmp(diff, "2") == 0))
        fuzz.runs = 1 + static_cast<unsigned>(diff[0] - '0');
    fuzz.clock = __real_time(nullptr);
    const char* every = getenv("QRX_FUZZ_LEAK_EVERY");
    if (every != nullptr && atoi(every) > 0)
        fuzz.leak_check_every = static_cast<unsigned>(atoi(every));
    fuzz.counter_count = static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
    void* area = mmap(nullptr, sizeof(shared_area) + fuzz.counter_count, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) die("cannot map the shared coverage area");
    fuzz.shared = static_cast<shared_area*>(area);

    int requests[2];
    int answers[2];
    if (pipe(requests) != 0 || pipe(answers) != 0) die("cannot make the server's pipes");
    fflush(stdout);
    fflush(stderr);
    pid_t server = fork();
    if (server < 0) die("cannot start the server");
    if (server == 0) {
        close(requests[1]);
        close(answers[0]);
        fuzz.to_server = requests[0];
        fuzz.from_server = answers[1];
        serve();
    }
    close(requests[0]);
    close(answers[1]);
    fuzz.to_server = requests[1];
    fuzz.from_server = answers[0];
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t option_set = size == 0 ? 0 : (data[0] & 0x7f) % option_sets.size();
    fuzz.wide = size > 0 && (data[0] & 0x80) != 0;
    const size_t blanks = fuzz.wide ? wide_line_blanks : 0;
    write_file(fuzz.work_dir + "/" + input_name, size > 0 ? data + 1 : data,
               size > 0 ? size - 1 : 0, blanks);
    // The leak check takes longer than the run; it is made for a fixed share
    // of the inputs, chosen by their bytes so that a rerun makes it again.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    const bool check_leaks = hash % fuzz.leak_check_every == 0;
    const int code = run_once(option_set, check_leaks, 0);
    bool same = true;
    for (unsigned run = 1; run < fuzz.runs; ++run) {
        const int run_code = run_once(option_set, check_leaks, run);
        same = same_as_first(option_set, run, code, run_code) && same;
    }
    if (!same) abort();
    return 0;
}
