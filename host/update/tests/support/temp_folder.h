#pragma once
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace update::testing_support {

// A fresh folder for one test, removed afterwards.
class TempFolder {
  public:
    TempFolder() {
#ifdef _WIN32
        // No mkdtemp there; a random name made with create_directory serves a test as well.
        std::random_device random;
        do {
            path_ = std::filesystem::temp_directory_path() /
                    ("update-test-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(path_));
#else
        std::string name = (std::filesystem::temp_directory_path() / "update-test-XXXXXX").string();
        path_ = ::mkdtemp(name.data());
#endif
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool empty() const { return std::filesystem::is_empty(path_); }

  private:
    std::filesystem::path path_;
};

}  // namespace update::testing_support
