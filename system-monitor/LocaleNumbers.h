#pragma once
// Numbers in the process's current locale (ICU's default, read at each call so that a change of
// locale shows at once), with the formatters kept per thread and per locale: the monitor words a
// sample several times a second.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace system_monitor::LocaleNumbers {

/// The fraction as a percentage with exactly `fractionDigits` digits after the point ("25%").
std::string percent(double fraction, int fractionDigits);
/// A whole number ("1,234").
std::string integer(std::int64_t value);
/// A number with `minDigits` to `maxDigits` fraction digits ("1.5", "0.3").
std::string decimal(double value, int minDigits, int maxDigits);
/// Watts in the short unit width with exactly `fractionDigits` fraction digits ("5.2 W").
std::string watts(double value, int fractionDigits);
/// Hours or minutes in the short unit width ("1 hr", "30 min").
std::string hours(std::int64_t value);
std::string minutes(std::int64_t value);
/// The items as a narrow "and" list ("a, b").
std::string narrowList(const std::vector<std::string>& items);

}  // namespace system_monitor::LocaleNumbers
