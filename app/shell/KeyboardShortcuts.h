#pragma once
// The table of the keyboard shortcuts window: five titled groups of shortcuts. A shortcut is told
// apart by its keys, a group by its keys concatenated; the keys are never translated, while the
// titles and actions are.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/SidebarItem.h"

namespace app {

struct KeyboardShortcut {
    std::string keys;
    std::string action;
    friend bool operator==(const KeyboardShortcut&, const KeyboardShortcut&) = default;
};

struct KeyboardShortcutGroup {
    std::string title;
    std::vector<KeyboardShortcut> shortcuts;

    /// The keys of its shortcuts concatenated in order.
    std::string identifier() const;
    friend bool operator==(const KeyboardShortcutGroup&, const KeyboardShortcutGroup&) = default;
};

/// The groups in order. Key sequences of the menu commands are shown through `nativeText` (given
/// a portable key text such as "Ctrl+R", the text this desktop shows for it); plain keys (arrows,
/// Return, Esc, Space) are shown as they are.
/// The page shortcuts listed are those of the pages `offered` (every page when it is empty); the
/// help key only where help is offered (the build names a site).
std::vector<KeyboardShortcutGroup> keyboardShortcutGroups(
    const std::function<std::string(std::string_view portable)>& nativeText, const PageFilter& offered = {},
    bool helpOffered = true);

}  // namespace app
