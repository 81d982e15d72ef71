#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace update {

// A folder created for this process only (mode 0700) under `root`; removed again on failure unless
// kept, so an aborted install leaves nothing half-written behind.
class PrivateFolder {
  public:
    PrivateFolder(const std::filesystem::path& root, const std::string& prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void keep() { keep_ = true; }

  private:
    std::filesystem::path path_;
    bool keep_ = false;
};

// Makes the folder `path` (readable by this user only) unless a real folder is already there; a
// file or a link in its place is refused. Throws UpdateError.
void ensure_private_folder(const std::filesystem::path& path);

// Creates `path`, which must not exist yet (links are not followed), readable by this user only.
void write_new_private_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// A new file with a unique name ending in `suffix` under `root`, holding `bytes`.
std::filesystem::path write_private_temp_file(const std::filesystem::path& root,
                                              const std::string& suffix,
                                              std::span<const std::uint8_t> bytes);

}  // namespace update
