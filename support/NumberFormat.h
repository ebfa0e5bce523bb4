#pragma once
// Locale-aware numbers in text, through ICU: percentages and counts. An empty locale name means the
// process's current locale (ICU's default). A count with words that agree with it is a plural
// pattern of the translation layer (support/Translation.h).

#include <cstdint>
#include <string>
#include <string_view>

namespace support {

/// The fraction as a percentage (0.25 reads "25%" in English) with exactly the given number of
/// fraction digits.
std::string formatPercent(double fraction, int fractionDigits, std::string_view locale = {});

/// The count in the locale's digits and grouping (formatCount(1200) == "1,200" in English).
std::string formatCount(std::int64_t count, std::string_view locale = {});

}  // namespace support
