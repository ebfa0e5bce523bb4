/*
 * Translates the part of a stored text before its first line feed and appends the rest, line feed
 * included, as it was.
 */
#include "cleanup/values/StoredText.h"

#include "support/Translation.h"

namespace cleanup {

std::string shownText(std::string_view stored) {
    const std::size_t end = stored.find('\n');
    const std::string_view first = stored.substr(0, end);
    // With no first line there is nothing to look up: "" and "\nerror" come back unchanged.
    if (first.empty()) return std::string(stored);
    std::string shown = support::translated("CleanupEngine", first);
    if (end != std::string_view::npos) shown.append(stored.substr(end));
    return shown;
}

}  // namespace cleanup
