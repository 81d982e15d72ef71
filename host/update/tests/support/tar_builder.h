#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct archive;

namespace update::testing_support {

// Writes a gzip-compressed tarball in memory, entry by entry, exactly as given: names and link
// targets are not cleaned up, so hostile archives can be made too.
class TarBuilder {
  public:
    TarBuilder();
    ~TarBuilder();
    TarBuilder(const TarBuilder&) = delete;
    TarBuilder& operator=(const TarBuilder&) = delete;

    TarBuilder& folder(const std::string& name, unsigned mode = 0755);
    TarBuilder& file(const std::string& name, const std::string& content, unsigned mode = 0644);
    // A file of `size` zero bytes, written in pieces (it compresses to almost nothing).
    TarBuilder& zeros(const std::string& name, std::uint64_t size);
    TarBuilder& symlink(const std::string& name, const std::string& target);
    TarBuilder& hard_link(const std::string& name, const std::string& target);
    TarBuilder& fifo(const std::string& name);
    TarBuilder& char_device(const std::string& name);

    // Ends the archive; the builder takes no more entries.
    std::vector<std::uint8_t> finish();

  private:
    void add(const std::string& name, unsigned type, unsigned mode, std::uint64_t size,
             const std::string& link, bool hard);

    archive* writer_;
    std::vector<std::uint8_t> bytes_;
};

// The tarball of a normal release `version`: the install folder with launcher and `current`, and
// versions/<version>/ with the program, a library with its link and a data file.
TarBuilder& add_release(TarBuilder& tar, const std::string& version);

}  // namespace update::testing_support
