/*
 * Works out what the item sheet may do with a node of a scan and how it describes the node.
 * `TrashOffer::of` comes first, judging the node's path and then the analysis' items;
 * `ItemVerdict::of` takes that offer and adds the safety of the covering item's rule.
 * `ItemRow::rows` picks the children to show and runs both for each of them, with a kind text from
 * Qt's MIME database. `libraryBundleIdentifier` stands apart and works on the text of a path
 * alone. The document is only read, so an answer holds for the document it was given.
 */
#include "app/item-sheet/ItemSheetModel.h"

#include <QMimeDatabase>
#include <QString>
#include <algorithm>
#include <array>

#include "app/core/NodePaint.h"
#include "support/Paths.h"
#include "support/Translation.h"
#include "support/Unicode.h"

namespace app {

namespace {

bool isAtOrBelow(std::string_view path, std::string_view place) {
    // An empty place would otherwise count as a prefix of any path.
    if (place.empty()) return false;
    if (path.size() < place.size() || path.compare(0, place.size(), place) != 0) return false;
    // The match must end at a component boundary: for the place "/Users", "/Users/a" has a slash
    // at index 6 and matches, while "/Users2" has a "2" there and doesn't.
    return path.size() == place.size() || path[place.size()] == '/';
}

/// The folder that holds the home folder, as a real path; empty when that is "/" or unknown.
std::string homesFolderOf(const rules::PathContext& context) {
    // A home of "/home/ann" gives "/home". A home directly below the root, such as "/root", gives
    // nothing, and the caller then protects just the fixed places.
    const std::string& home = context.home();
    if (home.empty() || home == "/") return {};
    std::string parent = support::deletingLastPathComponent(home);
    if (parent.empty() || parent == "/") return {};
    return parent;
}

/// The description of the type the extension names, none when the database only knows the
/// default type for it.
std::optional<QString> typeDescription(std::string_view extension) {
    static const QMimeDatabase database;
    // The database is asked about a made-up name such as "x.pdf" and matches by extension alone,
    // so no file has to exist or be read.
    const QString name = QStringLiteral("x.") + QString::fromUtf8(extension.data(), static_cast<int>(extension.size()));
    const QMimeType type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return std::nullopt;
    const QString comment = type.comment();
    if (comment.isEmpty()) return std::nullopt;
    return comment;
}

}  // namespace

TrashOffer TrashOffer::of(NodeID node, const ScanDocument& document) {
    // The protections are tested before the items, so a rule whose item lies in a protected place
    // can't make it movable.
    if (node == NodeID::root) return protectedPlace();
    const auto& context = document.matcher.context();
    const std::string logical = context.abbreviate(document.scan.tree.path(node));
    if (document.matcher.denylist().neverRemoves(logical)) return protectedPlace();
    if (isAlwaysProtected(logical, homesFolderOf(context))) return protectedPlace();
    const auto& items = document.analysis.items();
    // A node that is an item itself is judged by its own entry, before a larger item around it is
    // considered.
    if (auto own = document.index.itemByNode.find(node); own != document.index.itemByNode.end()) {
        const auto& item = items[static_cast<std::size_t>(own->second)];
        return item.isRemovable ? rule(own->second) : managed();
    }
    // From here on the node is not an item, but may lie inside one. Outside them all it can be
    // moved by itself.
    const auto covering = document.itemContaining(node);
    if (!covering) return chosen();
    const auto& item = items[static_cast<std::size_t>(*covering)];
    if (!item.isRemovable) return managed();
    // A tool's command removes its item as a whole, so a part of it isn't offered alone. Inside a
    // removable item without a command, the part may be chosen.
    if (item.rule->removal.method == rules::RuleRemoval::Method::command) return wholeItemOnly(*covering);
    return chosen();
}

bool TrashOffer::isAlwaysProtected(std::string_view logicalPath, std::string_view homesFolder) {
    static constexpr std::array<std::string_view, 5> places = {"~/.ssh", "~/.gnupg", "~/Library/Preferences",
                                                               "/Library/Preferences", "/Users"};
    for (auto place : places)
        if (isAtOrBelow(logicalPath, place)) return true;
    // Other users' home folders on Linux lie beside the user's own, as they do in /Users on a Mac.
    if (homesFolder.empty() || homesFolder == "/") return false;
    // The user's own files are written with "~" in this form, so "~/Documents" doesn't match
    // "/home", while "/home/bob/notes" does.
    return isAtOrBelow(logicalPath, homesFolder);
}

// Protection outweighs a covering rule. Other offers don't affect the verdict, so a managed node
// still shows its rule's safety.
ItemVerdict ItemVerdict::of(NodeID node, const TrashOffer& offer, const ScanDocument& document) {
    if (offer.kind == TrashOffer::Kind::protected_) return protectedPlace();
    const auto covering = document.itemContaining(node);
    if (!covering) return unexplained();
    return rule(document.analysis.items()[static_cast<std::size_t>(*covering)].rule->safety);
}

ItemRow::List ItemRow::rows(NodeID node, SizeMode mode, std::int64_t limit, const ScanDocument& document) {
    const auto& tree = document.scan.tree;
    List list;
    const std::int64_t count = tree.children(node).size();
    if (count == 0) return list;
    // A negative limit counts as zero. With 120 children and a limit of 50, 50 rows are shown and
    // 70 reported as left out; with a limit of 0 there are no rows, but the count is still
    // reported.
    const std::int64_t shown = std::clamp<std::int64_t>(limit, 0, count);
    list.notShown = count - shown;
    if (shown == 0) return list;
    // The first `shown` of the children in the table's display order (larger first, then by name as
    // Unicode text, then in table order as the stable sort keeps them), without sorting the rest.
    std::vector<NodeID> sorted;
    if (shown == count) {
        sorted = tree.sortedChildren(node, mode);
    } else {
        const auto range = tree.children(node);
        // The children are copied because the partial sort reorders them, and the tree must stay
        // as it is.
        sorted.assign(range.begin(), range.end());
        std::partial_sort(sorted.begin(), sorted.begin() + shown, sorted.end(), [&](NodeID a, NodeID b) {
            const std::uint64_t sa = tree.size(a, mode), sb = tree.size(b, mode);
            if (sa != sb) return sa > sb;
            const int names = support::compareUnicode(tree.nameBytes(a), tree.nameBytes(b));
            if (names != 0) return names < 0;
            // A partial sort isn't stable, so equal size and name are settled by node id. Without
            // this, the order of twins could differ from the full sort's.
            return a < b;
        });
    }
    list.rows.reserve(static_cast<std::size_t>(shown));
    for (std::int64_t i = 0; i < shown; ++i) {
        const NodeID child = sorted[static_cast<std::size_t>(i)];
        ItemRow row;
        row.id = child;
        row.name = tree.name(child);
        const auto kind = tree.kind(child);
        row.isFolder = kind == node_model::NodeKind::directory;
        row.size = tree.size(child, mode);
        row.kindText = itemKindText(row.name, kind);
        row.offer = TrashOffer::of(child, document);
        // The verdict takes the row's offer, so the offer has to be set first.
        row.verdict = ItemVerdict::of(child, row.offer, document);
        list.rows.push_back(std::move(row));
    }
    return list;
}

std::string itemKindText(std::string_view name, node_model::NodeKind kind) {
    const std::string extension = support::pathExtension(name);
    switch (kind) {
        case node_model::NodeKind::directory:
            if (extension == "app") return support::trText("ItemSheet", "Application");
            // The type database is asked about package extensions only, so an ordinary folder with
            // a dot in its name isn't described as a file.
            if (!extension.empty() && isPackageExtension(extension))
                if (auto description = typeDescription(extension)) return description->toStdString();
            return support::trText("ItemSheet", "Folder");
        case node_model::NodeKind::symlink:
            // A link is named as such whatever its extension suggests about the target.
            return support::trText("ItemSheet", "Alias");
        default:
            if (!extension.empty())
                if (auto description = typeDescription(extension)) return description->toStdString();
            return support::trText("ItemSheet", "Document");
    }
}

std::optional<std::string> libraryBundleIdentifier(std::string_view path) {
    static constexpr std::array<std::string_view, 7> folders = {
        "Containers", "Caches", "Application Support", "HTTPStorages", "WebKit", "Saved Application State", "Logs"};
    std::array<std::string_view, 4> parts{};
    std::size_t found = 0;
    std::size_t start = 0;
    // Collects up to four non-empty components, so doubled slashes don't shift the positions, and
    // anything below the fourth is ignored. At the end of the path `start` passes its size and the
    // loop stops.
    while (start <= path.size() && found < parts.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts[found++] = path.substr(start, end - start);
        start = end + 1;
    }
    if (found < 4) return std::nullopt;
    // Only paths in the user's own home qualify; "/Library/Caches/a.b.c/x" gives nothing.
    if (parts[0] != "~") return std::nullopt;
    // A Flatpak app's data folder, "~/.var/app/<id>", names it as the Library folders name an app.
    const bool flatpakData = parts[1] == ".var" && parts[2] == "app";
    if (!flatpakData && parts[1] != "Library") return std::nullopt;
    if (!flatpakData && std::find(folders.begin(), folders.end(), parts[2]) == folders.end()) return std::nullopt;
    std::string_view candidate = parts[3];
    constexpr std::string_view savedState = ".savedState";
    // The length is compared first so that the subtraction can't wrap. The suffix must go before
    // the parts are counted: "a.b.savedState" becomes "a.b", which has two parts and is rejected.
    if (!flatpakData && candidate.size() >= savedState.size() &&
        candidate.substr(candidate.size() - savedState.size()) == savedState)
        candidate.remove_suffix(savedState.size());
    if (candidate.find(' ') != std::string_view::npos) return std::nullopt;
    std::size_t pieces = 0;
    std::size_t from = 0;
    while (true) {
        const std::size_t dot = candidate.find('.', from);
        const std::size_t end = dot == std::string_view::npos ? candidate.size() : dot;
        // Catches a dot at the start, at the end or next to another: in "a..b" the second part
        // starts and ends at index 2.
        if (end == from) return std::nullopt;  // an empty part
        ++pieces;
        if (dot == std::string_view::npos) break;
        from = dot + 1;
    }
    if (pieces < 3) return std::nullopt;
    return std::string(candidate);
}

}  // namespace app
