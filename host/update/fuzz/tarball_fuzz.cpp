// Any bytes in place of a release tarball (a signing key in the wrong hands): the unpacker writes
// inside its target folder only, and what it accepts holds no link that leads out (what it
// refuses, its caller removes).
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "update/error.h"
#include "update/tar_unpack.h"

namespace fs = std::filesystem;

namespace {

const fs::path& sandbox() {
    static const fs::path folder = [] {
        std::string name = (fs::temp_directory_path() / "tarball-fuzz-XXXXXX").string();
        if (!::mkdtemp(name.data())) std::abort();
        return fs::path(name);
    }();
    return folder;
}

void require_nothing_beside(const fs::path& target) {
    for (const auto& entry : fs::directory_iterator(sandbox()))
        if (entry.path() != target) std::abort();
}

void require_links_inside(const fs::path& target) {
    const fs::path root = fs::canonical(target);
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        if (!entry.is_symlink()) continue;
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(entry.path(), error);
        const auto [end, _] =
            std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
        if (!error && end != root.end()) std::abort();  // a link that leads out
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path target = sandbox() / "version";
    fs::create_directory(target);
    try {
        update::unpack_release_tarball(std::span(data, size), "0.1.8", target,
                                       update::TarLimits{200, 1u << 20});
        require_links_inside(target);
    } catch (const update::UpdateError&) {
    }
    require_nothing_beside(target);
    fs::remove_all(target);
    return 0;
}
