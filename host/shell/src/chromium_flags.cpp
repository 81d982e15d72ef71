/*
 * Merges the shell's Chromium switches into the user's flag string by splitting it into words,
 * editing the list and joining it again with single spaces.
 */
#include "chromium_flags.h"

#include <algorithm>
#include <vector>

namespace brakmoor {
namespace {

constexpr std::string_view disable_features = "--disable-features=";

std::vector<std::string> split_on_spaces(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // A missing space counts as the end of the text, and empty words are skipped: "a  b" gives "a"
    // and "b".
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Matches the bare switch or the switch with "=value", but not a longer switch that merely begins
// with the name.
bool has_switch(const std::vector<std::string>& words, std::string_view name) {
    for (const auto& word : words)
        if (word == name || word.starts_with(std::string(name) + "=")) return true;
    return false;
}

}  // namespace

std::string merge_chromium_flags(std::string_view user_flags) {
    std::vector<std::string> words = split_on_spaces(user_flags);
    // The last --disable-features is the one Chromium uses: extend that one.
    bool merged = false;
    for (auto word = words.rbegin(); word != words.rend(); ++word) {
        if (!word->starts_with(disable_features)) continue;
        // An empty list gets no leading comma; "--disable-features=A" continues as
        // "A,IntensiveWakeUpThrottling" and so on.
        if (word->size() > disable_features.size()) *word += ",";
        *word += keep_alive_disabled_features;
        merged = true;
        break;
    }
    if (!merged)
        words.push_back(std::string(disable_features) + std::string(keep_alive_disabled_features));
    for (const auto& ours : split_on_spaces(keep_alive_switches))
        if (!has_switch(words, ours)) words.push_back(ours);

    std::string result;
    for (const auto& word : words) {
        if (!result.empty()) result += ' ';
        result += word;
    }
    return result;
}

}  // namespace brakmoor
