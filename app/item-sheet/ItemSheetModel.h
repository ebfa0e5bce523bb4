#pragma once
// The item sheet's decisions, pure functions of a scan document and a node: whether and how a
// node may be moved to the Trash from the sheet (`TrashOffer`), what the sheet says the node is
// (`ItemVerdict`), the rows of a folder's contents (`ItemRow`) and an item's kind text. They read
// the document, never change it, and answer for any node of its tree. The sheet's state
// (`ItemSheet`, `ItemSheetMove`) is in ModelTypes.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/ModelTypes.h"
#include "app/core/ScanDocument.h"

namespace app {

/// How a node may be moved from the item sheet. The index is a position in the analysis' items.
struct TrashOffer {
    enum class Kind {
        rule,           ///< the node is a removable item: removed the way its rule says
        wholeItemOnly,  ///< inside an item its rule removes by a command: only the whole item goes
        chosen,         ///< may be moved to the Trash on its own
        managed,        ///< its item, or the one it lies in, is not removable
        protected_,     ///< never moved from the sheet
    };
    Kind kind = Kind::protected_;
    std::int64_t index = -1;  ///< for `rule` and `wholeItemOnly`, else -1

    static TrashOffer rule(std::int64_t index) { return {Kind::rule, index}; }
    static TrashOffer wholeItemOnly(std::int64_t index) { return {Kind::wholeItemOnly, index}; }
    static TrashOffer chosen() { return {Kind::chosen, -1}; }
    static TrashOffer managed() { return {Kind::managed, -1}; }
    static TrashOffer protectedPlace() { return {Kind::protected_, -1}; }

    /// The offer of a node of the document's tree (the node must lie in it).
    static TrashOffer of(NodeID node, const ScanDocument& document);

    /// Whether a path in catalog form lies in a place the sheet never offers to move: "~/.ssh",
    /// "~/.gnupg", "~/Library/Preferences", "/Library/Preferences", "/Users", and `homesFolder`
    /// (the folder holding the home folder, "/home" usually) unless it is empty or "/". A place
    /// matches itself and what lies below it; the comparison is exact, byte for byte.
    static bool isAlwaysProtected(std::string_view logicalPath, std::string_view homesFolder = {});

    friend bool operator==(const TrashOffer&, const TrashOffer&) = default;
};

/// What the item sheet says a node is.
struct ItemVerdict {
    enum class Kind { rule, unexplained, protected_ };
    Kind kind = Kind::unexplained;
    rules::Rule::Safety safety = rules::Rule::Safety::safe;  ///< for `rule` only

    static ItemVerdict rule(rules::Rule::Safety safety) { return {Kind::rule, safety}; }
    static ItemVerdict unexplained() { return {Kind::unexplained, rules::Rule::Safety::safe}; }
    static ItemVerdict protectedPlace() { return {Kind::protected_, rules::Rule::Safety::safe}; }

    /// `protected` for a protected offer; else the safety of the rule of the nearest item covering
    /// the node (itself first, the root included); else `unexplained`.
    static ItemVerdict of(NodeID node, const TrashOffer& offer, const ScanDocument& document);

    friend bool operator==(const ItemVerdict& a, const ItemVerdict& b) {
        return a.kind == b.kind && (a.kind != Kind::rule || a.safety == b.safety);
    }
};

/// One row of a folder's contents table.
struct ItemRow {
    NodeID id;
    std::string name;  ///< the file system's bytes
    bool isFolder = false;
    std::uint64_t size = 0;
    std::string kindText;
    ItemVerdict verdict;
    TrashOffer offer;
    friend bool operator==(const ItemRow&, const ItemRow&) = default;

    struct List {
        std::vector<ItemRow> rows;
        std::int64_t notShown = 0;
    };
    /// The node's children, largest first in `mode` (ties by name), the first `limit` as rows, and
    /// how many children are left out. Only the rows shown walk their parents.
    static List rows(NodeID node, SizeMode mode, std::int64_t limit, const ScanDocument& document);
};

/// The kind text of an item by its name's extension: "Application" for a folder ending ".app";
/// a package folder's or a file's type description when the type database knows the extension;
/// "Alias" for a symbolic link; else "Folder" or "Document".
std::string itemKindText(std::string_view name, node_model::NodeKind kind);

/// The bundle identifier of an application named by a path of the user's Library in catalog form
/// ("~/Library/Caches/a.b.c/x" → "a.b.c"): the fourth component below one of the seven folders
/// named after applications, less ".savedState", with no space and at least three non-empty parts.
/// A Flatpak app's data folder names its app the same way ("~/.var/app/org.example.App/cache" →
/// "org.example.App", its Flatpak id).
std::optional<std::string> libraryBundleIdentifier(std::string_view path);

}  // namespace app
