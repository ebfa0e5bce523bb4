#pragma once
// The process catalog: for each process family a title a person recognises, one or two sentences
// on what that part of the system (or that developer tool) does, and the name of its symbol. Every
// family has its own entry; there is no fallback. Titles and explanations are this system's words
// (see SystemWording.h); symbol names are not translated.

#include <string>
#include <string_view>

#include "system-monitor/ProcessFamily.h"

namespace system_monitor::ProcessFamilies {

/// The name shown in the process table and in "Busiest:" sentences ("Spotlight", "XProtect"), in
/// the user's language.
std::string title(ProcessFamily family);
/// What the family does, shown as a row's second line and tooltip, in the user's language.
std::string explanation(ProcessFamily family);
/// The symbol of a row of the family ("magnifyingglass").
std::string_view symbol(ProcessFamily family);

}  // namespace system_monitor::ProcessFamilies
