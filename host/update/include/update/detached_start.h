#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace update {

// Starts `program` with `arguments` as a process of its own, in a session of its own, that
// outlives this one, with this process's environment plus `extra_environment` ("NAME=value", which
// win over the inherited ones). It inherits only the standard input, output and error: a
// restarted program must not hold on to this one's sockets (a listening one would keep its port
// taken). Linux only; elsewhere it throws. Throws UpdateError when the program cannot be started.
void start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& extra_environment);

}  // namespace update
