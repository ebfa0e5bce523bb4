#pragma once
// A date as the evidence rows show it: the inspector's, the item sheet's and the application cards'.

#include <string>

#include "support/Date.h"

namespace app {

/// The current locale's long date without the weekday, its month abbreviated; with a short time of
/// day after it when `withTime`.
std::string evidenceDate(support::Date date, bool withTime);

}  // namespace app
