#pragma once
// The engine's texts that are stored with a cleanup (why an item was skipped or not put back, why
// a command did not run) are written in English: a journal, an outcome and its hash read the same
// whichever language the program runs in. Each is marked for the catalog where it is written
// (`PARDLE_TR_NOOP("CleanupEngine", …)`) and translated where a person reads it, with `shownText`.
//
//     shownText("The administrator authorisation was refused.\nerror: …")
//         == trText("CleanupEngine", "The administrator authorisation was refused.") + "\nerror: …"

#include <string>
#include <string_view>

namespace cleanup {

/// A stored text as a person reads it: its first line in the user's language when it is one of the
/// engine's texts, the lines after it (what a tool wrote) as they are.
std::string shownText(std::string_view stored);

}  // namespace cleanup
