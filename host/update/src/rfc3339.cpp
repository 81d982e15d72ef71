/*
 * Checks that a text is an RFC 3339 date and time, returning nothing when it is valid and
 * otherwise a message for the first component at fault. Date and time fields have fixed widths, so
 * they are read at fixed positions; an optional fraction of any length follows, and then the
 * offset, which must end the text.
 */
#include "update/rfc3339.h"

namespace update {
namespace {

// Reads exactly `digits` decimal digits at `pos`; -1 when they are not there.
int read_number(std::string_view s, std::size_t pos, std::size_t digits) {
    // Covers positions past the end too, so callers can read without checking the length first.
    if (pos + digits > s.size()) return -1;
    int value = 0;
    for (std::size_t i = pos; i < pos + digits; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        value = value * 10 + (s[i] - '0');
    }
    return value;
}

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // So 2024 and 2000 are leap years, while 2023 and 1900 are not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // `month` must be 1 to 12, as it indexes the table; rfc3339_problem checks that before
    // calling.
    return month == 2 && leap ? 29 : days[month - 1];
}

bool expect(std::string_view s, std::size_t pos, char c) {
    // Only the T may also be lower case; other separators must match exactly.
    return pos < s.size() && (s[pos] == c || (c == 'T' && s[pos] == 't'));
}

std::optional<std::string> offset_problem(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return "missing time zone offset";
    if (s[pos] == 'Z' || s[pos] == 'z') {
        if (pos + 1 != s.size()) return "unexpected trailing characters";
        return std::nullopt;
    }
    if (s[pos] != '+' && s[pos] != '-') return "the 'offset hour' component could not be parsed";
    const int hours = read_number(s, pos + 1, 2);
    if (hours < 0 || hours > 23) return "the 'offset hour' component could not be parsed";
    if (!expect(s, pos + 3, ':')) return "the 'offset minute' component could not be parsed";
    const int minutes = read_number(s, pos + 4, 2);
    if (minutes < 0 || minutes > 59) return "the 'offset minute' component could not be parsed";
    // A numeric offset takes six characters: "+02:00" at position 19 must end a text of length 25.
    if (pos + 6 != s.size()) return "unexpected trailing characters";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> rfc3339_problem(std::string_view s) {
    const int year = read_number(s, 0, 4);
    if (year < 0) return "the 'year' component could not be parsed";
    if (!expect(s, 4, '-')) return "the 'month' component could not be parsed";
    const int month = read_number(s, 5, 2);
    if (month < 1 || month > 12) return "the 'month' component could not be parsed";
    if (!expect(s, 7, '-')) return "the 'day' component could not be parsed";
    const int day = read_number(s, 8, 2);
    // The limit depends on month and year: 2024-02-29 passes, 2023-02-29 is refused.
    if (day < 1 || day > days_in_month(year, month))
        return "the 'day' component could not be parsed";
    if (!expect(s, 10, 'T')) return "the 'hour' component could not be parsed";
    const int hour = read_number(s, 11, 2);
    if (hour < 0 || hour > 23) return "the 'hour' component could not be parsed";
    if (!expect(s, 13, ':')) return "the 'minute' component could not be parsed";
    const int minute = read_number(s, 14, 2);
    if (minute < 0 || minute > 59) return "the 'minute' component could not be parsed";
    if (!expect(s, 16, ':')) return "the 'second' component could not be parsed";
    const int second = read_number(s, 17, 2);
    // 60 is allowed for leap seconds, whatever the date and hour.
    if (second < 0 || second > 60) return "the 'second' component could not be parsed";
    std::size_t pos = 19;
    if (pos < s.size() && s[pos] == '.') {
        // Steps over the dot and remembers where digits should begin. If `pos` has not moved after
        // the loop there were none, so a fraction such as ".Z" is refused.
        const std::size_t digits_start = ++pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
        if (pos == digits_start) return "the 'subsecond' component could not be parsed";
    }
    // `pos` is 19 without a fraction and 23 after one like ".123".
    return offset_problem(s, pos);
}

}  // namespace update
