#pragma once
// The bounded facts about one file or folder that no rule explains, gathered from the scan's node
// table alone, and their rendering as the text a language model is given.
//
// Names, paths and other texts from outside enter the rendered text only through promptSafe():
// control characters are written as escapes and each inserted text is capped, so that no name can
// add lines of its own (and with them identifiers that grounding would then accept).

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "node-model/NodeTable.h"
#include "support/Date.h"
#include "support/Hash.h"
#include "support/Json.h"

namespace explainer {

/// The description of a file type from its name extension ("PNG image"), or none. The programs
/// pass one backed by the desktop's type database; the default knows no types.
using FileKindDescriber = std::function<std::optional<std::string>(std::string_view extension)>;

/// The application an item's path names (`ItemFacts::App`). Declared outside `ItemFacts` so that it
/// is complete, default initializers included, where `ItemFacts` holds an optional one.
struct ItemFactsApp {
    std::string bundleID;
    std::optional<std::string> name;
    bool isInstalled = false;
    friend bool operator==(const ItemFactsApp&, const ItemFactsApp&) = default;
};

struct ItemFacts {
    /// One direct child of a folder.
    struct Entry {
        std::string name;
        std::uint64_t bytes = 0;
        bool isFolder = false;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    /// Files below a folder that share a name extension (lower-cased, without the dot; "" for none).
    struct Extension {
        std::string name;
        std::int64_t files = 0;
        std::uint64_t bytes = 0;
        friend bool operator==(const Extension&, const Extension&) = default;
    };
    /// The application an item's path names, as the caller found it.
    using App = ItemFactsApp;
    /// How much the facts may hold.
    struct Limits {
        std::int64_t entries = 8;     ///< most entries in `largest`
        std::int64_t extensions = 6;  ///< most groups in `extensions`
        std::int64_t walk = 200000;   ///< most nodes the walk below a folder examines

        static const Limits standard;
        static const Limits compact;
        /// compact below 4096 tokens, else standard.
        static Limits forContextSize(std::int64_t tokens);
        friend bool operator==(const Limits&, const Limits&) = default;
    };

    std::string path;
    bool isFolder = false;
    std::optional<std::string> fileKind;
    std::uint64_t bytes = 0;
    std::int64_t files = 0;
    std::int64_t folders = 0;
    bool countsAreLowerBounds = false;
    std::optional<support::Date> newestChange;
    std::optional<support::Date> oldestChange;
    std::vector<Entry> largest;
    std::vector<Extension> extensions;
    std::optional<App> app;
    std::vector<std::string> explainedInside;
    std::vector<std::string> notes;

    friend bool operator==(const ItemFacts&, const ItemFacts&) = default;

    /// The facts of node `node` of the table, named `path` (as the caller names items). Reads
    /// nothing but the table and the describer. A stopped token ends the walk at its next check
    /// (every 65,536 nodes); the facts then say that their counts are lower bounds.
    static ItemFacts gather(node_model::NodeID node, const node_model::NodeTable& table, std::string path,
                            Limits limits, std::optional<App> app, std::vector<std::string> explainedInside,
                            const FileKindDescriber& describeKind = {}, std::stop_token stop = {});

    /// The facts as the model's prompt: one line per fact, joined by "\n", no final line feed.
    std::string promptText() const;
};

/// The storage notes, exactly as written into the facts.
namespace StorageNotes {
inline constexpr std::string_view sparse = "It's a sparse file: it takes less space on disk than its length.";
inline constexpr std::string_view dataless = "It's stored in the cloud and not downloaded to this computer.";
inline constexpr std::string_view purgeable =
    "The system marked it purgeable, so the system removes it by itself when space runs low.";
/// "Its name ends in ." + extension + ", so it may be a package that Files shows as one file."
std::string package(std::string_view extension);
}  // namespace StorageNotes

/// Caps on the texts inserted into the prompt, in bytes of the escaped text.
inline constexpr std::size_t maxPromptNameBytes = 255;
inline constexpr std::size_t maxPromptPathBytes = 1024;

/// How promptSafe shortens a text that is too long.
enum class Shorten { keepStart, keepEnds };

/// The text as it may be inserted into the prompt: invalid UTF-8 repaired, control characters
/// (C0, DEL, C1, and the line and paragraph separators) written as "\n", "\r", "\t" or "\u{XX}",
/// and, when the result exceeds maxBytes, cut at a character boundary with "…" where text was cut
/// (at the end, or in the middle for keepEnds so that a path keeps its last components).
std::string promptSafe(std::string_view text, std::size_t maxBytes, Shorten shorten = Shorten::keepStart);

void to_json(support::json::Json& json, const ItemFacts::Entry& value);
void from_json(const support::json::Json& json, ItemFacts::Entry& value);
void to_json(support::json::Json& json, const ItemFacts::Extension& value);
void from_json(const support::json::Json& json, ItemFacts::Extension& value);
void to_json(support::json::Json& json, const ItemFacts::App& value);
void from_json(const support::json::Json& json, ItemFacts::App& value);
void to_json(support::json::Json& json, const ItemFacts& value);
void from_json(const support::json::Json& json, ItemFacts& value);

}  // namespace explainer

template <>
struct std::hash<explainer::ItemFacts::Entry> {
    size_t operator()(const explainer::ItemFacts::Entry& v) const noexcept;
};
template <>
struct std::hash<explainer::ItemFacts::Extension> {
    size_t operator()(const explainer::ItemFacts::Extension& v) const noexcept;
};
template <>
struct std::hash<explainer::ItemFacts::App> {
    size_t operator()(const explainer::ItemFacts::App& v) const noexcept;
};
template <>
struct std::hash<explainer::ItemFacts::Limits> {
    size_t operator()(const explainer::ItemFacts::Limits& v) const noexcept;
};
template <>
struct std::hash<explainer::ItemFacts> {
    size_t operator()(const explainer::ItemFacts& v) const noexcept;
};
