#pragma once
// The system monitor's texts as this system says them. The texts are written in code in their
// source form, which speaks of a Mac; on a Linux desktop a user must meet none of those words, so
// each source text that names the Mac, its operating system or its tools has its Linux form in one
// table, and `text` gives that form (or the source text itself when it needs none).
//
//     SystemWording::text("This Mac has no battery.") == "This computer has no battery."

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace system_monitor::SystemWording {

/// The text as shown on this system, in English.
std::string_view text(std::string_view source);

/// The text as shown on this system, in the user's language: `text`'s form translated in the
/// "SystemMonitor" context. The shown forms of the table are in the catalog; a source text with no
/// form of its own is looked up as it is, so its literal is marked
/// `PARDLE_TR_NOOP("SystemMonitor", …)` where it is written.
std::string shown(std::string_view source);

/// The table: (source text, shown text), one row per text that differs.
const std::vector<std::pair<std::string_view, std::string_view>>& table();

}  // namespace system_monitor::SystemWording
