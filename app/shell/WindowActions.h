#pragma once
// What a main window offers its toolbar and menus: each command as a callback the window fills.
// A member left empty means the window does not offer that command.

#include <functional>
#include <string>

#include "app/core/AppAppearance.h"

namespace app {

struct WindowActions {
    /// Opens the window with this identifier ("main", "cleanup-history", "keyboard-shortcuts"),
    /// or raises it when it is open.
    std::function<void(std::string id)> openWindow;
    /// Undoes the window's last registered action.
    std::function<void()> undo;
    std::function<bool()> canUndo;
    /// The name of the action Undo would undo ("" when none).
    std::function<std::string()> undoName;
    /// Shows or hides the inspector.
    std::function<void()> toggleInspector;
    std::function<void()> openSettings;
    /// Asks for a folder and scans it.
    std::function<void()> chooseFolder;
    std::function<void()> quit;
    /// Whether the main window is the focused window (no other window in front).
    std::function<bool()> isMainWindow;
    /// The stored appearance setting, and storing and applying a new one.
    std::function<AppAppearance()> appearance;
    std::function<void(AppAppearance)> setAppearance;
};

}  // namespace app
