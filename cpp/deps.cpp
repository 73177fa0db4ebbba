// Dependency files in the form Make, Ninja and CMake's DEPFILE read: which
// file is asked for (--deps or the GNU variables), the headers opened by
// #include in order of first opening, and the rule written whole through
// the host's whole-or-nothing outputs when the run completes.
#include "cpp/deps.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "cpp/message_options.h"
#include "host/host.h"
#include "toolkit/source/si.h"

namespace qrx {

deps_request deps_options;

namespace {

// Which file is written and what it lists.
enum class deps_mode : uint8_t {
    NONE,
    OPTION,  // --deps: the input and every header, an empty rule per header
    USER,    // DEPENDENCIES_OUTPUT: the input and the user headers; appended
    SYSTEM,  // SUNPRO_DEPENDENCIES: every header but not the input; appended
};

struct deps_state {
    deps_mode mode = deps_mode::NONE;
    std::string file;                        // the dependency file
    std::string target;                      // the rule's target, as written
    std::string input;                       // the input as listed; empty for standard input
    std::string output;                      // the output file's name; empty for standard output
    std::vector<std::string> headers;        // as listed, in order of first opening
    std::unordered_set<std::string> listed;  // the input and the headers
    std::vector<bool> system_at_depth;       // the file read at each depth is a system header
};

deps_state deps;

// name without leading "./" (a header found through -I. is the same
// prerequisite as one found beside the input), unless nothing would be left.
std::string_view without_dot_slash(std::string_view name) {
    while (name.size() > 2 && name[0] == '.' && name[1] == '/') {
        size_t next = 2;
        while (next < name.size() && name[next] == '/') ++next;
        if (next == name.size()) break;
        name.remove_prefix(next);
    }
    return name;
}

// The input's name with its suffix (from the last '.' of the file name,
// unless that starts it) replaced by ".o"; with strip_directory its
// directory goes too.
std::string object_name(const std::string& input, bool strip_directory) {
    const char* base = host_file_name_start(input.c_str());
    const size_t base_at = static_cast<size_t>(base - input.c_str());
    const char* dot = strrchr(base, '.');
    size_t end =
        dot != nullptr && dot != base ? static_cast<size_t>(dot - input.c_str()) : input.size();
    return input.substr(strip_directory ? base_at : 0, end - (strip_directory ? base_at : 0)) +
           ".o";
}

// The target when none is given: the output file, else the input named as
// an object file. Standard input has no name: "-".
std::string default_target(bool from_variable) {
    if (!from_variable && !deps.output.empty()) return cpp_deps_quote(deps.output);
    if (deps.input.empty()) return "-";
    return cpp_deps_quote(object_name(deps.input, from_variable));
}

// A variable's value "FILE" or "FILE TARGET": the target after the first
// blank is written as given, for the caller to have quoted.
void take_variable(const char* value, deps_mode mode) {
    deps.mode = mode;
    const char* blank = strchr(value, ' ');
    if (blank == nullptr) {
        deps.file = value;
    } else {
        deps.file.assign(value, static_cast<size_t>(blank - value));
        deps.target = blank + 1;
    }
}

bool has_line_end(std::string_view name) {
    return name.find_first_of("\n\r") != std::string_view::npos;
}

// The rule (and for --deps the empty rules) as the file receives it.
std::string rule_text() {
    std::string text = deps.target + ":";
    bool first = true;
    auto add = [&](const std::string& name) {
        text += first ? " " : " \\\n  ";
        text += cpp_deps_quote(name);
        first = false;
    };
    if (deps.mode != deps_mode::SYSTEM && !deps.input.empty()) add(deps.input);
    for (const std::string& header : deps.headers) add(header);
    text += '\n';
    if (deps.mode == deps_mode::OPTION) {
        for (const std::string& header : deps.headers) text += cpp_deps_quote(header) + ":\n";
    }
    return text;
}

// A name that no Make rule can hold: the file is not written.
bool refuse_unwritable_names() {
    std::vector<const std::string*> names = {&deps.target, &deps.input};
    for (const std::string& header : deps.headers) names.push_back(&header);
    for (const std::string* name : names) {
        if (!has_line_end(*name)) continue;
        cpp_failure_line(
            "The dependency file '%s' is not written: the name '%s' holds a line end.\n",
            deps.file.c_str(), name->c_str());
        return true;
    }
    return false;
}

}  // namespace

std::string cpp_deps_quote(std::string_view name) {
    std::string quoted;
    quoted.reserve(name.size() + 8);
    size_t backslashes = 0;  // the run of backslashes just copied
    for (char c : name) {
        switch (c) {
            case ' ':
            case '\t':
                quoted.append(backslashes + 1, '\\');
                break;
            case '$':
                quoted += '$';
                break;
            case '#':
            case ':':
                quoted += '\\';
                break;
            default:
                break;
        }
        quoted += c;
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    return quoted;
}

void cpp_deps_start(const char* input, const char* output, bool command_line_ok) {
    deps = {};
    deps.input = input != nullptr ? std::string(without_dot_slash(input)) : std::string();
    deps.output = output != nullptr ? output : "";
    deps.system_at_depth.assign(SI_MAX_LEVELS + 1, false);
    if (!deps_options.file.empty()) {
        deps.mode = deps_mode::OPTION;
        deps.file = deps_options.file;
    } else if (const char* value = host_env_value("DEPENDENCIES_OUTPUT");
               value != nullptr && value[0] != '\0') {
        take_variable(value, deps_mode::USER);
    } else if (const char* value = host_env_value("SUNPRO_DEPENDENCIES");
               value != nullptr && value[0] != '\0') {
        take_variable(value, deps_mode::SYSTEM);
    }
    if (deps.mode == deps_mode::NONE) return;
    if (!command_line_ok) {
        cpp_failure_line("Dependency file '%s' not written: the command line has errors.\n",
                         deps.file.c_str());
        deps.mode = deps_mode::NONE;
        return;
    }
    if (deps.target.empty()) {
        deps.target = !deps_options.target.empty() ? cpp_deps_quote(deps_options.target)
                                                   : default_target(deps.mode != deps_mode::OPTION);
    }
    if (!deps.input.empty()) deps.listed.insert(deps.input);
}

void cpp_deps_header_opened(const char* path, bool found_in_system) {
    if (deps.mode == deps_mode::NONE) return;
    const uint16_t depth = si_file_depth();
    if (depth == 0 || depth >= deps.system_at_depth.size()) return;
    // A header included, directly or not, from a system header is one too.
    const bool system = found_in_system || deps.system_at_depth[depth - 1];
    deps.system_at_depth[depth] = system;
    if (system && deps.mode == deps_mode::USER) return;
    std::string name(without_dot_slash(path));
    if (deps.listed.insert(name).second) deps.headers.push_back(std::move(name));
}

bool cpp_deps_write() {
    if (deps.mode == deps_mode::NONE) return true;
    const char* file = deps.file.c_str();
    if (!deps.output.empty() &&
        (deps.file == deps.output || host_same_file(file, deps.output.c_str()))) {
        cpp_failure_line(
            "The dependency file '%s' is also the preprocessor output file; it is not written.\n",
            file);
        return false;
    }
    if (refuse_unwritable_names()) return false;
    const bool append = deps.mode != deps_mode::OPTION;
    FILE* stream = append ? host_output_open_appending(file) : host_output_open(file);
    if (stream == nullptr) {
        cpp_failure_line("Can't open dependency file '%s'.\n", file);
        return false;
    }
    const std::string text = rule_text();
    fwrite(text.data(), 1, text.size(), stream);
    switch (host_output_close(stream)) {
        case HOST_OUTPUT_DONE:
            return true;
        case HOST_OUTPUT_WRITE_FAILED:
            cpp_failure_line("Error writing the dependency file.\n");
            return false;
        case HOST_OUTPUT_READ_BY_RUN:
            cpp_failure_line(
                "The dependency file '%s' is a file this run reads; it is left as it was.\n", file);
            return false;
    }
    return false;
}

}  // namespace qrx
