#pragma once
// The system monitor's texts as this system says them. The texts are written in code in their
// source form, which speaks of a Mac; on a Linux desktop a user must meet none of those words, so
// each source text that names the Mac, its operating system or its tools has its Linux form in one
// table, and `text` gives that form (or the source text itself when it needs none).
//
//     SystemWording::text("This Mac has no battery.") == "This computer has no battery."

#include <string_view>
#include <utility>
#include <vector>

namespace system_monitor::SystemWording {

/// The text as shown on this system.
std::string_view text(std::string_view source);

/// The table: (source text, shown text), one row per text that differs.
const std::vector<std::pair<std::string_view, std::string_view>>& table();

}  // namespace system_monitor::SystemWording
