/*
 * Starts a program that lives on independently of this process, by forking twice and running it in
 * the grandchild. Everything that allocates memory (argument and environment lists, descriptor
 * limit) is prepared before the first fork, because the child of a threaded process may make only
 * async-signal-safe calls. The middle child's exit status reports whether the second fork worked.
 * A normal return therefore means the grandchild exists, not that the program has run.
 */
#include "update/detached_start.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "update/error.h"

extern char** environ;

namespace update {
namespace {

// The list points into `texts`, which must outlive it and stay unchanged. The closing null is the
// end mark execve needs.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (auto& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// The compared name keeps its `=`, so an own "PATH=/x" replaces the inherited PATH but leaves
// "PATHEXT=..." alone.
bool overridden(std::string_view entry, const std::vector<std::string>& extra) {
    const auto name = entry.substr(0, entry.find('=') + 1);
    for (const auto& own : extra)
        if (std::string_view(own).starts_with(name)) return true;
    return false;
}

// An inherited entry with the name of an own one is left out, so the program does not find two
// values for one name.
std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
    std::vector<std::string> entries(extra);
    for (char** entry = environ; *entry; ++entry)
        if (!overridden(*entry, extra)) entries.emplace_back(*entry);
    return entries;
}

// In the child after fork, where only async-signal-safe calls are allowed.
void close_inherited_descriptors(long open_max) {
#ifdef SYS_close_range
    // Closes descriptor 3 and up in one call, leaving the standard streams open. Kernels without
    // the call return an error, and the loop below does the work.
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0) return;
#endif
    for (long fd = 3; fd < open_max; ++fd) ::close(static_cast<int>(fd));
}

}  // namespace

void start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& extra_environment) {
    // Checked before forking because a failing execve in the grandchild can no longer be reported
    // to the caller.
    if (::access(program.c_str(), X_OK) != 0)
        throw UpdateError("cannot start " + program.string() + ": not an executable file");
    std::vector<std::string> argument_texts = {program.string()};
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment_texts = environment_with(extra_environment);
    const auto argv = pointers(argument_texts);
    const auto envp = pointers(environment_texts);
    // The cap keeps the fallback loop short where the descriptor limit is huge.
    const long open_max = std::min(::sysconf(_SC_OPEN_MAX), 65536L);

    const pid_t child = ::fork();
    if (child < 0) throw UpdateError("cannot start " + program.string() + ": fork failed");
    if (child == 0) {
        ::setsid();
        // The second fork leaves the program to init, so nobody has to wait for it here.
        const pid_t grandchild = ::fork();
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        close_inherited_descriptors(open_max);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    // The middle child exits at once, so this wait is short; it also collects the child so that no
    // zombie stays.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw UpdateError("cannot start " + program.string() + ": fork failed");
}

}  // namespace update
