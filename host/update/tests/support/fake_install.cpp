/*
 * Builds a small install tree of shell scripts and links on disk, and turns a folder tree into a
 * map that can be compared before and after an operation.
 */
#include "support/fake_install.h"

#include <sys/stat.h>

#include "support/minisign_cli.h"

namespace update::testing_support {

namespace fs = std::filesystem;

void write_program(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    write_text(path, text);
    fs::permissions(path, fs::perms(0755));
}

BundleInstall make_fake_install(const fs::path& parent, const std::string& running,
                                const std::string& launcher_text, const std::string& program_text) {
    const fs::path root = parent / "brakmoor-voice";
    write_program(root / "brakmoor-voice", launcher_text);
    write_program(root / "versions" / running / "bin" / "brakmoor-voice", program_text);
    // The target is relative to the link's own folder, so the install still works after its root
    // is moved. For 0.1.8 it is "versions/0.1.8".
    fs::create_directory_symlink("versions/" + running, root / "current");
    return {root, running};
}

std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        // Lexically: resolving links here would name a link by its target.
        const auto relative = it->path().lexically_relative(folder).string();
        // symlink_status describes the link itself; status would report what it points to, and the
        // link branch would never be taken.
        const auto status = it->symlink_status();
        if (fs::is_symlink(status)) {
            tree[relative] = "link -> " + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            tree[relative] = "dir";
        } else {
            struct stat info {};
            ::lstat(it->path().c_str(), &info);
            // The mask keeps the permission bits with setuid, setgid and sticky, and drops the
            // file type. The number is printed in decimal: mode 0755 appears as "file 493".
            tree[relative] =
                "file " + std::to_string(info.st_mode & 07777) + " " + read_text(it->path());
        }
    }
    return tree;
}

}  // namespace update::testing_support
