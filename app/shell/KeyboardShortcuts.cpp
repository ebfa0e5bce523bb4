#include "app/shell/KeyboardShortcuts.h"

#include "app/core/SidebarItem.h"
#include "app/shell/Commands.h"

namespace app {

std::string KeyboardShortcutGroup::identifier() const {
    std::string joined;
    for (const auto& shortcut : shortcuts) joined += shortcut.keys;
    return joined;
}

std::vector<KeyboardShortcutGroup> keyboardShortcutGroups(
    const std::function<std::string(std::string_view portable)>& nativeText, const PageFilter& offered,
    bool helpOffered) {
    const auto keys = [&](Command command) { return nativeText(portableShortcut(command)); };
    // The page shortcuts keep their numbers; a run of them reads "first – last".
    std::vector<std::size_t> positions;
    std::string pageNames;
    for (std::size_t position = 1; auto page : primarySidebarItems()) {
        if (!offered || offered(page)) {
            positions.push_back(position);
            if (!pageNames.empty()) pageNames += ", ";
            pageNames += title(page);
        }
        ++position;
    }
    std::string pageKeys;
    if (positions.size() > 1 && positions.back() - positions.front() + 1 == positions.size()) {
        pageKeys =
            nativeText(pageShortcut(positions.front())) + " \u2013 " + nativeText(pageShortcut(positions.back()));
    } else {
        for (auto position : positions) pageKeys += (pageKeys.empty() ? "" : ", ") + nativeText(pageShortcut(position));
    }
    std::vector<KeyboardShortcut> help;
    if (helpOffered) help.push_back({keys(Command::help), "Help on the website"});
    help.push_back({keys(Command::keyboardShortcuts), "These shortcuts"});
    return {
        {"On the Map",
         {{"\u2190 \u2192", "Select the shape beside"},
          {"\u2193", "Select a shape inside the folder"},
          {"\u2191", "Select the enclosing folder"},
          {"Return", "Show the selected folder in the map"},
          {"Esc", "Go to the enclosing folder"},
          {"Space", "Preview"}}},
        {"Moving Around",
         {{keys(Command::enclosingFolder), "Enclosing folder"},
          {keys(Command::showInMap), "Show in Map"},
          {pageKeys, pageNames},
          {keys(Command::showAsList), "Show the disk as a list"},
          {nativeText("Ctrl+F"), "Search names"}}},
        {"The Selected Item",
         {{keys(Command::cleanup), "Move to Trash\u2026 (opens the review first)"},
          {keys(Command::revealInFiles), "Show in Files"},
          {keys(Command::preview), "Preview"},
          {keys(Command::showDetails), "Show Details\u2026 (what a click on the map opens)"}}},
        {"Scanning",
         {{keys(Command::scanStartupDisk), "Scan the system disk"},
          {keys(Command::scanFolder), "Scan a folder"},
          {keys(Command::rescanSelectedFolder), "Scan the selected folder again"},
          {keys(Command::stopScan), "Stop the scan"}}},
        {"Help", std::move(help)},
    };
}

}  // namespace app
