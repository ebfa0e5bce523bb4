#pragma once
// The words a person on this system must never read, in one place: the other system's names for
// its places, programs, settings and keys. A text holds one when the word stands whole (not inside a
// longer word: "Machine" holds no "Mac"), in the letter case written here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::testing {

inline const std::vector<std::string_view>& macOnlyWords() {
    static const std::vector<std::string_view> words{
        "macOS",
        "Mac",
        "Finder",
        "Library folder",
        "Library folders",
        "Library Files",
        "~/Library",
        "Launch Agent",
        "Launch Daemon",
        "LaunchAgents",
        "LaunchDaemons",
        "Show in Overview",
        "Apple Data",
        "Apple Intelligence",
        "System Settings",
        "System Preferences",
        "Quick Look",
        "menu bar",
        "Menu Bar",
        "Login Items",
        "startup disk",
        "Startup Disk",
        "Full Disk Access",
        "Spotlight",
        "Time Machine",
        "iCloud",
        "Keychain",
        "Dock",
        "Launchpad",
        "Control Center",
        "App Store",
        "Activity Monitor",
        "\u2318",
        "Cmd+",
        "Command-",
        "Option-",
    };
    return words;
}

/// The first Mac-only word the text holds, none when it holds none.
inline std::optional<std::string> macWordIn(std::string_view text) {
    const auto isWordCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    for (const auto word : macOnlyWords()) {
        for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
            const std::size_t end = at + word.size();
            const bool startsWord = at == 0 || !isWordCharacter(text[at - 1]) || !isWordCharacter(word.front());
            const bool endsWord = end == text.size() || !isWordCharacter(text[end]) || !isWordCharacter(word.back());
            if (startsWord && endsWord) return std::string(word);
        }
    }
    return std::nullopt;
}

}  // namespace app::testing
