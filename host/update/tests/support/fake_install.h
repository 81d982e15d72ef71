#pragma once
#include <filesystem>
#include <map>
#include <string>

#include "update/bundle_layout.h"

namespace update::testing_support {

// A release install made by hand under `parent`: parent/brakmoor-voice/ with the launcher (the
// given script text), `current` -> versions/<running>, and versions/<running>/bin/brakmoor-voice
// (the given program text).
BundleInstall make_fake_install(const std::filesystem::path& parent, const std::string& running,
                                const std::string& launcher_text = "#!/bin/sh\n",
                                const std::string& program_text = "#!/bin/sh\n");

// Every path below `folder` (links not followed) with what it is: "dir", "link -> target", or
// "file <mode> <content>". Two equal snapshots mean nothing was written, changed or removed.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

// Writes an executable file (mode 0755), making its folders.
void write_program(const std::filesystem::path& path, const std::string& text);

}  // namespace update::testing_support
