/*
 * Produces the groups of the shortcut list, with key texts in the platform's form and translated
 * descriptions. Command keys come from portableShortcut, so the list follows the commands' own
 * definitions. The page row and the help group are worked out first because they depend on what is
 * offered; the rest is a fixed table.
 */
#include "app/shell/KeyboardShortcuts.h"

#include "app/core/SidebarItem.h"
#include "app/shell/Commands.h"
#include "support/Translation.h"

namespace app {

// Joins the key texts in order and leaves the descriptions out, so the result changes with the
// keys shown and is empty for a group without shortcuts.
std::string KeyboardShortcutGroup::identifier() const {
    std::string joined;
    for (const auto& shortcut : shortcuts) joined += shortcut.keys;
    return joined;
}

// An empty page filter counts every page as offered, while nativeText is called without a check
// and must be set.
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
            //: A list of names: the list so far and the next name ("System Data, Developer Data").
            pageNames = pageNames.empty() ? std::string(title(page))
                                          : support::trFormat("Shell", "{0}, {1}")(pageNames, title(page));
        }
        // Counts pages that are not offered too, so the others keep their numbers: with the second
        // of four hidden, the positions are 1, 3 and 4.
        ++position;
    }
    std::string pageKeys;
    // Positions ascend without repeats, so they form a run exactly when the span equals their
    // count. 1, 2, 3 gives 3 - 1 + 1 = 3 and reads as a range; 1, 3, 4 gives 4 against a count of
    // 3 and is listed singly. The size test comes first because front and back need a non-empty
    // vector.
    if (positions.size() > 1 && positions.back() - positions.front() + 1 == positions.size()) {
        pageKeys =
            nativeText(pageShortcut(positions.front())) + " \u2013 " + nativeText(pageShortcut(positions.back()));
    } else {
        // Also handles a single page, and leaves the text empty when no page is offered.
        for (auto position : positions) pageKeys += (pageKeys.empty() ? "" : ", ") + nativeText(pageShortcut(position));
    }
    // Built apart from the table because its first row is optional; the second is always there, so
    // the group is never empty.
    std::vector<KeyboardShortcut> help;
    if (helpOffered) help.push_back({keys(Command::help), support::trText("Shell", "Help on the website")});
    help.push_back({keys(Command::keyboardShortcuts), support::trText("Shell", "These shortcuts")});
    return {
        {support::trText("Shell", "On the Map"),
         {{"\u2190 \u2192", support::trText("Shell", "Select the shape beside")},
          {"\u2193", support::trText("Shell", "Select a shape inside the folder")},
          {"\u2191", support::trText("Shell", "Select the enclosing folder")},
          {"Return", support::trText("Shell", "Show the selected folder in the map")},
          {"Esc", support::trText("Shell", "Go to the enclosing folder")},
          {"Space", support::trText("Shell", "Preview")}}},
        {support::trText("Shell", "Moving Around"),
         {{keys(Command::enclosingFolder), support::trText("Shell", "Enclosing folder")},
          {keys(Command::showInMap), support::trText("Shell", "Show in Map")},
          {pageKeys, pageNames},
          {keys(Command::showAsList), support::trText("Shell", "Show the disk as a list")},
          {nativeText("Ctrl+F"), support::trText("Shell", "Search names")}}},
        {support::trText("Shell", "The Selected Item"),
         {{keys(Command::cleanup), support::trText("Shell", "Move to Trash\u2026 (opens the review first)")},
          {keys(Command::revealInFiles), support::trText("Shell", "Show in Files")},
          {keys(Command::preview), support::trText("Shell", "Preview")},
          {keys(Command::showDetails),
           support::trText("Shell", "Show Details\u2026 (what a click on the map opens)")}}},
        {support::trText("Shell", "Scanning"),
         {{keys(Command::scanStartupDisk), support::trText("Shell", "Scan the system disk")},
          {keys(Command::scanFolder), support::trText("Shell", "Scan a folder")},
          {keys(Command::rescanSelectedFolder), support::trText("Shell", "Scan the selected folder again")},
          {keys(Command::stopScan), support::trText("Shell", "Stop the scan")}}},
        {support::trText("Shell", "Help"), std::move(help)},
    };
}

}  // namespace app
