#include "update/tar_rules.h"

#include <optional>
#include <string>
#include <vector>

#include "update/bundle_layout.h"
#include "update/error.h"

namespace update {
namespace {

[[noreturn]] void refuse(const std::string& why, std::string_view name) {
    throw UpdateError("The update archive holds " + why + ": " + std::string(name));
}

// The name's parts without empty and "." parts; nothing when a part is "..".
std::optional<std::vector<std::string_view>> name_parts(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto end = name.find('/', start);
        const auto part = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// A relative link stays inside the version's folder when, read from its own folder (`depth`
// parts below the version's folder), it never climbs above that folder. Links through other
// links are checked once everything is unpacked.
bool link_stays_inside(std::string_view target, std::size_t depth) {
    if (target.empty() || target.front() == '/') return false;
    long level = static_cast<long>(depth);
    std::size_t start = 0;
    while (start <= target.size()) {
        const auto end = target.find('/', start);
        const auto part = target.substr(start, end == std::string_view::npos ? end : end - start);
        if (part == "..") {
            if (--level < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++level;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

void check_kind(const TarEntry& entry) {
    using Type = TarEntry::Type;
    if (entry.type == Type::hard_link) refuse("a hard link", entry.name);
    if (entry.type == Type::special) refuse("a device, fifo or socket", entry.name);
    constexpr std::uint32_t set_id_bits = 06000;
    if (entry.mode & set_id_bits) refuse("a setuid or setgid entry", entry.name);
}

// The parts above the version's folder, which the player's own install already has.
bool is_install_entry(const std::vector<std::string_view>& parts) {
    if (parts.size() == 1) return true;
    return parts.size() == 2 && (parts[1] == bundle_launcher || parts[1] == bundle_current ||
                                 parts[1] == bundle_versions);
}

}  // namespace

TarPlacement place_tar_entry(const TarEntry& entry, std::string_view version) {
    if (entry.name.empty() || entry.name.front() == '/') refuse("an absolute name", entry.name);
    const auto parts = name_parts(entry.name);
    if (!parts) refuse("a name with \"..\"", entry.name);
    check_kind(entry);
    if (parts->empty() || parts->front() != bundle_top_folder)
        refuse("an entry outside the folder " + std::string(bundle_top_folder), entry.name);
    if (is_install_entry(*parts)) return {};
    if (parts->size() < 3 || (*parts)[1] != bundle_versions || (*parts)[2] != version)
        refuse("an entry outside versions/" + std::string(version), entry.name);

    std::filesystem::path relative;
    for (std::size_t i = 3; i < parts->size(); ++i) relative /= std::string((*parts)[i]);
    if (entry.type == TarEntry::Type::symlink) {
        if (relative.empty()) refuse("a link in place of the version's folder", entry.name);
        const std::size_t depth = parts->size() - 4;  // the link's own folder below the version's
        if (!link_stays_inside(entry.link_target, depth))
            refuse("a link pointing outside the version's folder", entry.name);
    } else if (relative.empty() && entry.type != TarEntry::Type::folder) {
        refuse("a file in place of the version's folder", entry.name);
    }
    return {true, relative};
}

}  // namespace update
