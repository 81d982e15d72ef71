/*
 * Parses semver text and puts versions in order. Parsing cuts from the right: build metadata after
 * the first `+`, then the pre-release after the first `-`, then exactly three numbers, with an
 * UpdateError at the first broken rule. Comparing runs from major down to build metadata, which
 * counts here although semver precedence ignores it.
 */
#include "update/version.h"

#include <algorithm>
#include <vector>

#include "update/error.h"

namespace update {
namespace {

bool is_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Gives at least one part, even for empty text, and keeps empty parts: `1..2` gives `1`, an empty
// part and `2`. The parsing code relies on that to refuse stray dots.
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = s.find('.', start);
        parts.push_back(s.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

std::uint64_t parse_number(std::string_view part, const char* what) {
    if (!is_digits(part)) throw UpdateError(std::string("invalid ") + what + " number");
    if (part.size() > 1 && part[0] == '0')
        throw UpdateError(std::string("invalid leading zero in ") + what + " number");
    // The largest 19-digit number is below 2^64, so stoull cannot overflow. Numbers of 20 digits
    // are refused even where they would fit.
    if (part.size() > 19) throw UpdateError(std::string("value of ") + what + " exceeds limit");
    return std::stoull(std::string(part));
}

void check_identifiers(std::string_view text, const char* what, bool numeric_zero_rule) {
    for (auto id : split_dots(text)) {
        if (id.empty()) throw UpdateError(std::string("empty identifier segment in ") + what);
        if (!std::all_of(id.begin(), id.end(), is_identifier_char))
            throw UpdateError(std::string("unexpected character in ") + what);
        // With the rule on, `rc.01` is refused; build metadata is checked with it off, so `01`
        // passes there.
        if (numeric_zero_rule && is_digits(id) && id.size() > 1 && id[0] == '0')
            throw UpdateError(std::string("invalid leading zero in ") + what + " identifier");
    }
}

// Dot-separated identifiers: numeric ones compare as numbers and rank below alphanumeric ones; a
// shorter list that is a prefix of a longer one ranks lower.
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
    const auto as = split_dots(a);
    const auto bs = split_dots(b);
    for (std::size_t i = 0; i < std::min(as.size(), bs.size()); ++i) {
        const bool an = is_digits(as[i]);
        const bool bn = is_digits(bs[i]);
        if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
        if (an) {
            // Digits are compared without conversion, so their length has no limit: the longer
            // trimmed text is the larger number, as with `010` against `9`. For all zeros the min
            // keeps one digit, so `000` becomes `0`.
            auto trim = [](std::string_view s) {
                return s.substr(std::min(s.find_first_not_of('0'), s.size() - 1));
            };
            const auto at = trim(as[i]);
            const auto bt = trim(bs[i]);
            if (auto c = at.size() <=> bt.size(); std::is_neq(c)) return c;
            if (auto c = at.compare(bt) <=> 0; std::is_neq(c)) return c;
        }
        // Also reached by equal numbers written differently, which are then ordered as text: `01`
        // ranks below `1`.
        if (auto c = as[i].compare(bs[i]) <=> 0; std::is_neq(c)) return c;
    }
    return as.size() <=> bs.size();
}

}  // namespace

std::string SemVer::to_string() const {
    std::string s =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre.empty()) s += "-" + pre;
    if (!build.empty()) s += "+" + build;
    return s;
}

SemVer parse_version(std::string_view text) {
    if (!text.empty() && text[0] == 'v') text.remove_prefix(1);
    if (text.empty()) throw UpdateError("empty string, expected a semver version");
    SemVer v;
    // Must come before the search for `-`, since build metadata may hold one: `1.2.3+a-b` has no
    // pre-release.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        v.build = std::string(text.substr(plus + 1));
        check_identifiers(v.build, "build metadata", false);
        text = text.substr(0, plus);
    }
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(text.substr(dash + 1));
        check_identifiers(v.pre, "pre-release identifier", true);
        text = text.substr(0, dash);
    }
    const auto core = split_dots(text);
    if (core.size() != 3) throw UpdateError("expected major.minor.patch version numbers");
    v.major = parse_number(core[0], "major version");
    v.minor = parse_number(core[1], "minor version");
    v.patch = parse_number(core[2], "patch version");
    return v;
}

std::strong_ordering compare_versions(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; std::is_neq(c)) return c;
    if (auto c = a.minor <=> b.minor; std::is_neq(c)) return c;
    if (auto c = a.patch <=> b.patch; std::is_neq(c)) return c;
    // A pre-release ranks below its release: `1.0.0-rc.1` comes before `1.0.0`.
    if (a.pre.empty() != b.pre.empty())
        return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (auto c = compare_identifiers(a.pre, b.pre); std::is_neq(c)) return c;
    // Here the empty side ranks lower, the reverse of the pre-release rule: `1.0.0` comes before
    // `1.0.0+1`. Two empty sides are equal.
    if (a.build.empty() || b.build.empty()) return !a.build.empty() <=> !b.build.empty();
    return compare_identifiers(a.build, b.build);
}

}  // namespace update
