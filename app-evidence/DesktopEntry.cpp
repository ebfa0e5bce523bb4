#include "app-evidence/DesktopEntry.h"

#include <algorithm>

#include "platform/ReadFile.h"
#include "platform/desktop-entry/DesktopEntryText.h"
#include "support/Text.h"
#include "support/Unicode.h"

namespace app_evidence {
namespace {

// Blanks around a line, its key and its value (a CR of a CR LF break among them).
std::string_view trimmed(std::string_view text) {
    return support::trimmed(text, " \t\r");
}

}  // namespace

support::Result<std::string, platform::SystemError> readSmallFile(const std::string& path, std::size_t limit) {
    return platform::readFile(path, {.limit = limit,
                                     .overflow = platform::ReadOptions::Overflow::truncate,
                                     .followLinks = false,
                                     .regularOnly = true});
}

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    if (text.find('\0') != std::string_view::npos || !support::isValidUTF8(text)) return std::nullopt;
    DesktopEntry entry;
    std::map<std::string, std::string, std::less<>>* group = nullptr;
    for (std::string_view line : support::lines(text)) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return std::nullopt;
            group = &entry.groups_[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || group == nullptr) return std::nullopt;
        const std::string_view key = trimmed(line.substr(0, equals));
        if (key.empty()) return std::nullopt;
        group->emplace(std::string(key), std::string(trimmed(line.substr(equals + 1))));
    }
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::read(const std::string& path) {
    auto bytes = platform::readFile(path, {.limit = desktopEntryReadLimit, .followLinks = false, .regularOnly = true});
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

std::optional<std::string> DesktopEntry::value(std::string_view group, std::string_view key) const {
    auto g = groups_.find(group);
    if (g == groups_.end()) return std::nullopt;
    auto k = g->second.find(key);
    if (k == g->second.end()) return std::nullopt;
    return k->second;
}

std::optional<std::string> DesktopEntry::string(std::string_view group, std::string_view key) const {
    auto raw = value(group, key);
    if (!raw) return std::nullopt;
    return platform::desktopEntryString(*raw);
}

}  // namespace app_evidence
