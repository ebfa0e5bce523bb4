/*
 * Reads short text files under a chosen root and turns their text into numbers, fields and counts.
 * Paths are built with rooted, files go through readText with a size limit, and readLine and
 * readInteger narrow that down to one line and one number. Text that does not parse gives an empty
 * optional, while the counter and clamping functions hold numbers too large for their type at its
 * limits. The functions keep no state between calls.
 */
#include "system-monitor/SystemFiles.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/ReadFile.h"
#include "platform/paths/FolderNames.h"
#include "support/Text.h"

namespace system_monitor::files {

std::string rooted(std::string_view root, std::string_view path) {
    std::string result(root);
    while (!result.empty() && result.back() == '/') result.pop_back();
    // The path is appended as given, so it has to start with a slash: root "/" becomes empty and
    // gives "/proc/stat", and "/copy/" gives "/copy/proc/stat".
    result.append(path);
    return result;
}

support::Result<std::string, platform::SystemError> readText(const std::string& path, std::size_t limit) {
    // A longer file is cut at the limit and still succeeds.
    return platform::readFile(path, {.limit = limit, .overflow = platform::ReadOptions::Overflow::truncate});
}

support::Result<std::string, platform::SystemError> readLine(const std::string& path) {
    auto text = readText(path, 65536);
    if (!text) return text;
    std::string_view view(*text);
    if (const auto end = view.find('\n'); end != std::string_view::npos) view = view.substr(0, end);
    return std::string(support::trimmed(view));
}

std::optional<std::int64_t> readInteger(const std::string& path) {
    auto line = readLine(path);
    // A failed read and text that is no integer look the same to the caller.
    if (!line) return std::nullopt;
    return parseSigned(*line);
}

std::optional<std::vector<std::string>> listFolder(const std::string& path) {
    auto names = platform::sortedNamesInFolder(path);
    if (!names) return std::nullopt;
    return std::move(*names);
}

bool exists(const std::string& path) {
    return platform::checkPathExists(path).has_value();
}

std::optional<std::uint64_t> parseUnsignedSaturating(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Once saturated, the value stays at the maximum: for 18446744073709551616 the last step
        // adds 6 to 18446744073709551610 and overflows. The loop still goes on, so a later
        // character that is no digit is refused.
        value = saturatingAdd(saturatingMultiply(value, 10), static_cast<std::uint64_t>(c - '0'));
    }
    return value;
}

std::optional<std::int64_t> parseSigned(std::string_view text) {
    return support::parseInteger<std::int64_t>(text);
}

std::optional<double> parseDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars alone would also accept exponents, "inf" and "nan", so the characters are checked
    // first.
    std::string_view digits = text;
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    bool seenDigit = false;
    bool seenPoint = false;
    for (const char c : digits) {
        if (c >= '0' && c <= '9') {
            seenDigit = true;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit) return std::nullopt;
    double value = 0;
    // from_chars takes a leading minus but no plus, so the plus is skipped.
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) return std::nullopt;
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The views point into the text of line, which must outlive them.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) noexcept {
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) noexcept {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

std::int64_t clampToInt64(double value) noexcept {
    // Converting NaN or an out-of-range double to an integer is undefined, so each such case
    // returns before the cast.
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; everything at or above it is out of range.
    if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::uint64_t clampToUInt64(double value) noexcept {
    if (std::isnan(value) || value <= 0) return 0;
    // This is 2^64. The largest 64-bit value has no exact double and would round up to it, hence
    // the >=.
    if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

std::optional<std::int64_t> countProcessorList(std::string_view list) {
    list = support::trimmed(list);
    if (list.empty()) return std::nullopt;
    std::int64_t count = 0;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view range = list.substr(0, comma);
        // A trailing comma therefore ends the loop, while an empty item as in "0,,2" fails to
        // parse and refuses the whole list.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const auto dash = range.find('-');
        const auto first = parseUnsignedSaturating(range.substr(0, dash));
        if (!first) return std::nullopt;
        std::uint64_t last = *first;
        if (dash != std::string_view::npos) {
            const auto end = parseUnsignedSaturating(range.substr(dash + 1));
            if (!end || *end < *first) return std::nullopt;
            last = *end;
        }
        if (last - *first >= 1u << 20) return std::nullopt;  // no machine has a million processors
        // Both ends count: "0-3,8,10-11" gives 4 + 1 + 2 = 7.
        count += static_cast<std::int64_t>(last - *first + 1);
    }
    return count;
}

}  // namespace system_monitor::files
