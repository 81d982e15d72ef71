#pragma once
#include <filesystem>
#include <string>

namespace update::testing_support {

// A throw-away signing key made with the minisign command-line tool in `folder`.
class MinisignCli {
  public:
    explicit MinisignCli(const std::filesystem::path& folder);

    // The updater's `pubkey` setting for this key: Base64 of the public-key file.
    std::string pubkey_setting() const;
    // Signs `file` (prehashed unless `legacy`) for release `version` with the release signing
    // script and returns Base64 of the signature file.
    std::string sign(const std::filesystem::path& file, bool legacy,
                     const std::string& version = "0.1.8") const;
    // The same with minisign's own trusted comment, which names no version.
    std::string sign_without_version(const std::filesystem::path& file) const;

  private:
    std::filesystem::path public_key_;
    std::filesystem::path secret_key_;
};

std::string read_text(const std::filesystem::path& file);
void write_text(const std::filesystem::path& file, const std::string& text);

}  // namespace update::testing_support
