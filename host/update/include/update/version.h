#pragma once
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace update {

// A semantic version: major.minor.patch with optional pre-release and build parts.
struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;
    std::string build;

    std::string to_string() const;
};

// Parses a release version; one leading "v" is dropped because release tags carry it.
// Throws UpdateError with the reason when the text is not a semantic version.
SemVer parse_version(std::string_view text);

// Release order: numbers, then pre-release (a release ranks above its pre-releases), then build.
std::strong_ordering compare_versions(const SemVer& a, const SemVer& b);

}  // namespace update
