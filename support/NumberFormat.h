#pragma once
// Locale-aware numbers in text, through ICU: percentages and counts whose noun agrees with the
// number under the locale's plural rules. An empty locale name means the process's current
// locale (ICU's default).

#include <cstdint>
#include <string>
#include <string_view>

namespace support {

/// The fraction as a percentage (0.25 reads "25%" in English) with exactly the given number of
/// fraction digits.
std::string formatPercent(double fraction, int fractionDigits, std::string_view locale = {});

/// The count in the locale's digits and grouping (formatCount(1200) == "1,200" in English).
std::string formatCount(std::int64_t count, std::string_view locale = {});

/// The count in the locale's digits followed by a space and the noun form its plural category
/// takes: `one` for the category "one", `other` for every other category
/// (countedNoun(1, "item", "items") == "1 item", countedNoun(1200, …) == "1,200 items").
std::string countedNoun(std::int64_t count, std::string_view one, std::string_view other, std::string_view locale = {});

}  // namespace support
