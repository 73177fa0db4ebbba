// Fuzz entry over the whole preprocessor: the first input byte picks an
// option set, the rest becomes the input file, and cpp_main runs on it in a
// forked child with a time limit. The child's coverage is copied back so the
// fuzzer is guided by it; any end other than status 0, 1 or 2, a sanitizer
// report, a leak or a temporary file left behind aborts the fuzzer.
#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpp/cpp_driver.h"

// The linker's bounds of the inline 8-bit coverage counters.
extern "C" uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern "C" uint8_t __stop___sancov_cntrs[] __attribute__((weak));
// The real exit, reached through -Wl,--wrap=exit.
extern "C" [[noreturn]] void __real_exit(int status);

namespace {

// Option sets; the input's first byte selects one (modulo their number).
const std::vector<std::vector<const char*>> option_sets = {
    {},
    {"-m"},
    {"-P"},
    {"-c"},
    {"-m", "-g"},
    {"-e"},
    {"-m", "-P", "-c", "-g", "-e"},
    {"-m", "-DA=1", "-DF(x)=x+x", "-UB", "-n", "-a"},
};

constexpr int child_time_limit_seconds = 10;
constexpr int child_sanitizer_status = 86;  // a sanitizer report in the child
constexpr char input_name[] = "a";

// A header the input can include beside itself.
constexpr char header_text[] =
    "#ifndef H_GUARD\n#define H_GUARD\n#define H 1\n#define G(a, b) a b a\n      H = G(1, 2)\n"
    "#endif\n";

struct shared_area {
    int copied;
    uint8_t counters[];
};

struct fuzz_state {
    std::string work_dir;  // holds the input, the header and tmp/
    std::string temp_dir;  // the child's TMPDIR; must be empty after a run
    shared_area* shared = nullptr;
    size_t counter_count = 0;
    bool in_child = false;
};

fuzz_state fuzz;

void die(const char* what) {
    fprintf(stderr, "qrx_fuzz: %s\n", what);
    abort();
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) die("cannot write a work file");
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) die("short write to a work file");
        done += static_cast<size_t>(n);
    }
    close(fd);
}

// Copies the child's coverage to the shared area, checks for leaks and ends
// the child without running the fuzzer's own exit handlers.
[[noreturn]] void child_finish(int status) {
    fflush(stdout);
    fflush(stderr);
    if (fuzz.shared != nullptr && __start___sancov_cntrs != nullptr) {
        memcpy(fuzz.shared->counters, __start___sancov_cntrs, fuzz.counter_count);
        fuzz.shared->copied = 1;
    }
    if (__lsan_do_recoverable_leak_check() != 0) _exit(child_sanitizer_status);
    _exit(status);
}

void child_death() { _exit(child_sanitizer_status); }

[[noreturn]] void run_child(const uint8_t* data, size_t size) {
    fuzz.in_child = true;
    __sanitizer_set_death_callback(child_death);
    signal(SIGALRM, SIG_DFL);
    alarm(child_time_limit_seconds);
    if (chdir(fuzz.work_dir.c_str()) != 0) _exit(child_sanitizer_status);
    setenv("TMPDIR", fuzz.temp_dir.c_str(), 1);
    unsetenv("include");
    unsetenv("INCLUDE");
    int null_fd = open("/dev/null", O_RDWR);
    std::string err_path = fuzz.work_dir + "/stderr";
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null_fd < 0 || err_fd < 0) _exit(child_sanitizer_status);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(err_fd, 2);

    const auto& options = option_sets[size == 0 ? 0 : data[0] % option_sets.size()];
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("qrx"));
    argv.push_back(const_cast<char*>("-nologo"));
    for (const char* option : options) argv.push_back(const_cast<char*>(option));
    argv.push_back(const_cast<char*>(input_name));
    argv.push_back(nullptr);
    child_finish(cpp_main(static_cast<int>(argv.size()) - 1, argv.data()));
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

void report_child(const char* what) {
    fprintf(stderr, "qrx_fuzz: child %s; its standard error follows\n", what);
    std::string command = "head -c 20000 '" + fuzz.work_dir + "/stderr' >&2";
    if (system(command.c_str()) != 0) fprintf(stderr, "(cannot show it)\n");
    abort();
}

}  // namespace

// Every exit of the preprocessor in the child comes here.
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (fuzz.in_child) child_finish(status);
    __real_exit(status);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/qrx-fuzz.XXXXXX";
    const char* base = getenv("QRX_FUZZ_DIR");
    std::string dir;
    if (base != nullptr && base[0] != '\0') {
        dir = std::string(base) + "/qrx-fuzz.XXXXXX";
        std::vector<char> buffer(dir.begin(), dir.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) die("cannot make the work directory");
        dir = buffer.data();
    } else {
        if (mkdtemp(pattern) == nullptr) die("cannot make the work directory");
        dir = pattern;
    }
    fuzz.work_dir = dir;
    fuzz.temp_dir = dir + "/tmp";
    if (mkdir(fuzz.temp_dir.c_str(), 0700) != 0) die("cannot make the temporary directory");
    write_file(dir + "/b", reinterpret_cast<const uint8_t*>(header_text), sizeof header_text - 1);

    if (__start___sancov_cntrs != nullptr && +__stop___sancov_cntrs > +__start___sancov_cntrs)
        fuzz.counter_count = static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
    void* area = mmap(nullptr, sizeof(shared_area) + fuzz.counter_count, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) die("cannot map the shared coverage area");
    fuzz.shared = static_cast<shared_area*>(area);
    if (fuzz.counter_count == 0) fprintf(stderr, "qrx_fuzz: no coverage counters found\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_file(fuzz.work_dir + "/" + input_name, size > 0 ? data + 1 : data,
               size > 0 ? size - 1 : 0);
    fuzz.shared->copied = 0;
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0) die("fork failed");
    if (child == 0) run_child(data, size);

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) die("waitpid failed");
    }
    if (fuzz.shared->copied)
        memcpy(__start___sancov_cntrs, fuzz.shared->counters, fuzz.counter_count);
    if (getenv("QRX_FUZZ_DEBUG")) {
        size_t nz = 0;
        for (size_t i = 0; i < fuzz.counter_count; ++i) nz += __start___sancov_cntrs[i] != 0;
        fprintf(stderr, "copied=%d nonzero=%zu status=%x\n", fuzz.shared->copied, nz, status);
    }

    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) == SIGALRM) report_child("exceeded the time limit");
        report_child("ended by a signal");
    }
    int code = WEXITSTATUS(status);
    if (code == child_sanitizer_status) report_child("reported a sanitizer error or a leak");
    if (code > 2) report_child("exited with an unexpected status");
    if (!temp_dir_empty()) report_child("left a temporary file behind");
    return 0;
}
