#pragma once
// The form in which the history database stores and compares dates: UTC text
// "yyyy-MM-dd HH:mm:ss.SSS" in the Gregorian calendar, the fraction cut (not rounded) to
// milliseconds. Bound arguments take the same form, so comparisons of dates are comparisons of
// these texts.

#include <optional>
#include <string>
#include <string_view>

#include "support/Date.h"

namespace history {

std::string storedDateText(support::Date date);
/// The date of a stored text; none for any other form.
std::optional<support::Date> dateFromStoredText(std::string_view text);

}  // namespace history
