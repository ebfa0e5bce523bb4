#include "app-evidence/DesktopEntry.h"

#include <algorithm>

#include "platform/ReadFile.h"
#include "platform/desktop-entry/DesktopEntryText.h"
#include "support/Unicode.h"

namespace app_evidence {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit) {
    auto bytes = platform::readFile(path, {.limit = limit,
                                           .overflow = platform::ReadOptions::Overflow::truncate,
                                           .followLinks = false,
                                           .regularOnly = true});
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    if (text.find('\0') != std::string_view::npos || !support::isValidUTF8(text)) return std::nullopt;
    DesktopEntry entry;
    std::map<std::string, std::string, std::less<>>* group = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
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
