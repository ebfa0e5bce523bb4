/*
 * Turns one node of the scan's table into a bounded set of facts, and those facts into prompt
 * lines, JSON and hash values. gather() reads the node itself, picks its largest direct children
 * and hands folders to walkBelow(), whose tallies per name extension it then sorts and cuts to the
 * limits. Texts are kept raw in the facts; promptText() escapes and caps them through promptSafe()
 * as it writes, so a new fact has to go the same way. The JSON functions and hashes list the
 * members by hand and must be kept in step with the struct.
 */
#include "explainer/ItemFacts.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "support/ByteCount.h"
#include "support/Paths.h"
#include "support/Unicode.h"

namespace explainer {

using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeTable;

// The values fill Limits in its order of declaration: entries, extensions, walk. Both sets walk
// equally far, so the compact one shortens the lists but leaves counts and dates alone.
const ItemFacts::Limits ItemFacts::Limits::standard{8, 6, 200000};
const ItemFacts::Limits ItemFacts::Limits::compact{5, 4, 200000};

ItemFacts::Limits ItemFacts::Limits::forContextSize(std::int64_t tokens) {
    return tokens < 4096 ? compact : standard;
}

// Inserts the extension as it stands; escaping is left to promptText(), which passes each note
// through promptSafe().
std::string StorageNotes::package(std::string_view extension) {
    return fmt::format("Its name ends in .{}, so it may be a package that Files shows as one file.", extension);
}

namespace {

/// The name extension as the path rules give it: the text after the last ".", when that "." is
/// neither the first nor the last character of the name.
std::string_view extensionOf(std::string_view name) {
    const auto dot = name.rfind('.');
    // So "archive.tar.gz" gives "gz", while ".profile", "name." and "README" give an empty view
    // and share the group without an extension.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

/// The extension as a group name: valid UTF-8, lower-cased.
std::string lowerExtension(std::string_view raw) {
    bool ascii = true;
    for (char c : raw)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        std::string out(raw);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    // The bytes may not be valid UTF-8, so they are repaired before ICU reads them. The root
    // locale keeps the grouping independent of the user's language; Turkish rules, for instance,
    // would turn "I" into a dotless "ı".
    std::string repaired = support::repairedUTF8(raw);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(repaired);
    text.toLower(icu::Locale::getRoot());
    std::string out;
    text.toUTF8String(out);
    return out;
}

struct Tally {
    std::int64_t files = 0;
    std::uint64_t bytes = 0;
};

/// Tallies per extension in an open-addressing table: the walk looks one up for every file.
class ExtensionTallies {
public:
    // Finds the key's slot, or makes one with a zero tally, by linear probing. The key is copied
    // only when a slot is made. The returned reference holds until the next call, since growing
    // moves the slots.
    Tally& operator[](std::string_view key) {
        const std::uint64_t hash = hashOf(key);
        std::size_t i = static_cast<std::size_t>(hash) & mask_;
        // An empty slot ends the search, and one always exists because the table is kept at most
        // half full.
        while (slots_[i].used) {
            if (slots_[i].hash == hash && slots_[i].key == key) return slots_[i].tally;
            i = (i + 1) & mask_;
        }
        // Reached only for a new key: with 64 slots the 33rd key gives 66 > 64 and doubles the
        // table. The slot found above is then stale, so the lookup starts again.
        if (2 * (count_ + 1) > slots_.size()) {
            grow();
            return (*this)[key];
        }
        ++count_;
        slots_[i] = Slot{std::string(key), hash, Tally{}, true};
        return slots_[i].tally;
    }

    template <class F>
    void forEach(F&& body) const {
        for (const auto& slot : slots_)
            if (slot.used) body(slot.key, slot.tally);
    }
    std::size_t size() const { return count_; }

private:
    struct Slot {
        std::string key;
        std::uint64_t hash = 0;
        Tally tally;
        bool used = false;
    };
    // Mixes in one byte at a time, then folds high bits into the low ones, since the mask picks
    // the slot from the low bits alone.
    static std::uint64_t hashOf(std::string_view key) {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        return h ^ (h >> 29);
    }
    // Doubling keeps the size a power of two, which `& mask_` needs to reach every slot. The
    // stored hashes are reused, and no keys are compared because those of the old table are
    // already distinct.
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (auto& slot : old) {
            if (!slot.used) continue;
            std::size_t i = static_cast<std::size_t>(slot.hash) & mask_;
            while (slots_[i].used) i = (i + 1) & mask_;
            slots_[i] = std::move(slot);
        }
    }

    std::vector<Slot> slots_ = std::vector<Slot>(64);
    std::size_t mask_ = 63;
    std::size_t count_ = 0;
};

// `newest` and `oldest` start at the opposite ends of their range, so the first real time replaces
// both; values still at their start mean that no time was seen.
struct Walk {
    std::int64_t files = 0;
    std::int64_t folders = 0;
    bool stoppedEarly = false;
    std::uint32_t newest = 0;
    std::uint32_t oldest = 0xFFFFFFFF;
    ExtensionTallies byExtension;
};

// Visits the nodes below `folder`, not the folder itself, with its own stack instead of recursion,
// so deep nesting can't exhaust the call stack. At the limit or on a stop request it returns what
// it has, marked as incomplete.
Walk walkBelow(const NodeTable& table, NodeID folder, std::int64_t limit, const std::stop_token& stop) {
    Walk walk;
    std::vector<NodeID> stack{folder};
    std::int64_t visited = 0;
    std::string lowered;
    while (!stack.empty()) {
        const NodeID parent = stack.back();
        stack.pop_back();
        for (NodeID child : table.children(parent)) {
            // Counts nodes of every kind, before they are tallied: with a limit of 200000, a
            // folder of exactly that many nodes is covered in full, and one more ends the walk.
            ++visited;
            if (visited > limit) {
                walk.stoppedEarly = true;
                return walk;
            }
            // Asking the token only at each 65,536th node keeps the check cheap; a walk over fewer
            // nodes isn't cut short by a stop request.
            if (visited % 65536 == 0 && stop.stop_requested()) {
                walk.stoppedEarly = true;
                return walk;
            }
            const std::uint32_t t = table.modifiedTime(child);
            if (t != 0) {
                walk.newest = std::max(walk.newest, t);
                walk.oldest = std::min(walk.oldest, t);
            }
            switch (table.kind(child)) {
                case NodeKind::directory:
                    ++walk.folders;
                    stack.push_back(child);
                    break;
                case NodeKind::file: {
                    ++walk.files;
                    const std::string_view raw = extensionOf(table.nameBytes(child));
                    // An extension without upper-case or non-ASCII bytes is already its own key,
                    // so the view from the table is looked up directly and no lower-cased copy is
                    // built.
                    bool plain = true;
                    for (char c : raw) {
                        const auto u = static_cast<unsigned char>(c);
                        if (u >= 0x80 || (c >= 'A' && c <= 'Z')) {
                            plain = false;
                            break;
                        }
                    }
                    const std::uint64_t size = table.size(child, node_model::SizeMode::allocated);
                    auto add = [&](std::string_view key) {
                        Tally& tally = walk.byExtension[key];
                        tally.files += 1;
                        tally.bytes += size;
                    };
                    if (plain) {
                        add(raw);
                    } else {
                        lowered = lowerExtension(raw);
                        add(lowered);
                    }
                    break;
                }
                default:
                    break;
            }
        }
    }
    return walk;
}

// Zero stands for no known time and becomes none instead of a day in 1970.
std::optional<support::Date> dateOf(std::uint32_t seconds) {
    if (seconds == 0) return std::nullopt;
    return support::Date::fromUnix(static_cast<double>(seconds));
}

}  // namespace

// Takes the node's own values and notes first, then for folders the largest children and the walk.
// A file returns early with empty lists and zero counts. The children are ranked before the walk,
// so `largest` is complete even when a stop request ends the walk.
ItemFacts ItemFacts::gather(NodeID node, const NodeTable& table, std::string path, Limits limits,
                            std::optional<App> app, std::vector<std::string> explainedInside,
                            const FileKindDescriber& describeKind, std::stop_token stop) {
    ItemFacts facts;
    facts.path = std::move(path);
    facts.isFolder = table.kind(node) == NodeKind::directory;
    const std::string name = table.name(node);
    // Calling an empty std::function throws, and the default describer is one.
    if (!facts.isFolder && describeKind) {
        const std::string extension = support::pathExtension(name);
        facts.fileKind = describeKind(extension);
    }
    facts.bytes = table.size(node, node_model::SizeMode::allocated);

    const auto flags = table.flags(node);
    if (flags.contains(node_model::NodeFlags::sparse)) facts.notes.emplace_back(StorageNotes::sparse);
    if (flags.contains(node_model::NodeFlags::dataless)) facts.notes.emplace_back(StorageNotes::dataless);
    if (flags.contains(node_model::NodeFlags::purgeable)) facts.notes.emplace_back(StorageNotes::purgeable);
    if (facts.isFolder) {
        const std::string extension = support::pathExtension(name);
        if (!extension.empty()) facts.notes.push_back(StorageNotes::package(extension));
    }

    facts.app = std::move(app);
    facts.explainedInside = std::move(explainedInside);

    const std::uint32_t own = table.modifiedTime(node);
    if (!facts.isFolder) {
        facts.newestChange = dateOf(own);
        facts.oldestChange = dateOf(own);
        return facts;
    }

    // The largest direct children: size descending, equal sizes by name.
    const auto children = table.children(node);
    std::vector<NodeID> ids(children.begin(), children.end());
    // Clamped to what exists: 8 entries wanted from 3 children gives 3, and a negative limit gives
    // 0. The partial sort below needs its middle within the range.
    const auto keep =
        static_cast<std::size_t>(std::clamp<std::int64_t>(limits.entries, 0, static_cast<std::int64_t>(ids.size())));
    auto larger = [&](NodeID a, NodeID b) {
        const auto sa = table.size(a, node_model::SizeMode::allocated);
        const auto sb = table.size(b, node_model::SizeMode::allocated);
        if (sa != sb) return sa > sb;
        return support::compareUnicode(table.name(a), table.name(b)) < 0;
    };
    std::partial_sort(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(keep), ids.end(), larger);
    for (std::size_t i = 0; i < keep; ++i) {
        facts.largest.push_back(Entry{table.name(ids[i]), table.size(ids[i], node_model::SizeMode::allocated),
                                      table.kind(ids[i]) == NodeKind::directory});
    }

    Walk walk = walkBelow(table, node, limits.walk, stop);
    facts.files = walk.files;
    facts.folders = walk.folders;
    facts.countsAreLowerBounds = walk.stoppedEarly;
    // The folder's own time counts toward the newest date, but toward the oldest only when nothing
    // below had a time. That way the oldest date can't come out later than the newest.
    facts.newestChange = dateOf(std::max(walk.newest, own));
    facts.oldestChange = walk.oldest == 0xFFFFFFFF ? dateOf(own) : dateOf(walk.oldest);

    std::vector<Extension> groups;
    groups.reserve(walk.byExtension.size());
    walk.byExtension.forEach([&](const std::string& key, const Tally& tally) {
        groups.push_back(Extension{key, tally.files, tally.bytes});
    });
    // forEach() delivers the groups in hash order, so this sort decides both their order and which
    // of them survive the cut; it has to come before the resize.
    std::sort(groups.begin(), groups.end(), [](const Extension& a, const Extension& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return support::compareUnicode(a.name, b.name) < 0;
    });
    const auto groupCount = static_cast<std::size_t>(
        std::clamp<std::int64_t>(limits.extensions, 0, static_cast<std::int64_t>(groups.size())));
    // Groups beyond the limit are dropped, but their files remain counted in `files`.
    groups.resize(groupCount);
    facts.extensions = std::move(groups);
    return facts;
}

// ---- the prompt text ----

namespace {

/// Decodes one UTF-8 character of valid text at i; returns its code point and advances i.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
    char32_t cp = b0 & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < s.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(length);
    return cp;
}

/// The escaped characters of a text, one piece per character.
std::vector<std::string> escapedPieces(std::string_view text) {
    const std::string valid = support::isValidUTF8(text) ? std::string(text) : support::repairedUTF8(text);
    std::vector<std::string> pieces;
    pieces.reserve(valid.size());
    std::size_t i = 0;
    while (i < valid.size()) {
        const std::size_t start = i;
        const char32_t cp = nextCodePoint(valid, i);
        if (cp == '\n') {
            pieces.emplace_back("\\n");
        } else if (cp == '\r') {
            pieces.emplace_back("\\r");
        } else if (cp == '\t') {
            pieces.emplace_back("\\t");
        } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
            pieces.push_back(fmt::format("\\u{{{:02X}}}", static_cast<std::uint32_t>(cp)));
        } else {
            pieces.emplace_back(valid.substr(start, i - start));
        }
    }
    return pieces;
}

}  // namespace

// Returns the text as it is, or escaped, or escaped and cut, whichever comes first that fits.
// Length counts after escaping, so a text under the cap can still be cut: 200 line feeds become
// 400 bytes.
std::string promptSafe(std::string_view text, std::size_t maxBytes, Shorten shorten) {
    // The common case: short, valid and free of control characters.
    if (text.size() <= maxBytes && support::isValidUTF8(text)) {
        bool plain = true;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            // C2 starts the C1 controls and E2 the line and paragraph separators. Harmless
            // characters share these bytes, such as "©" (C2 A9); they take the longer way and come
            // out unchanged.
            if (c < 0x20 || c == 0x7F || c == 0xC2 || c == 0xE2) {
                plain = false;
                break;
            }
        }
        if (plain) return std::string(text);
    }
    const auto pieces = escapedPieces(text);
    std::size_t total = 0;
    for (const auto& p : pieces) total += p.size();
    if (total <= maxBytes) {
        std::string out;
        out.reserve(total);
        for (const auto& p : pieces) out += p;
        return out;
    }
    static constexpr std::string_view ellipsis = "…";
    // The ellipsis takes 3 bytes in UTF-8, so a cap of 255 leaves 252. The test keeps the unsigned
    // subtraction from wrapping round.
    const std::size_t budget = maxBytes > ellipsis.size() ? maxBytes - ellipsis.size() : 0;
    std::string out;
    if (shorten == Shorten::keepStart) {
        for (const auto& p : pieces) {
            // Stops at the first piece that doesn't fit; taking a shorter one further on would
            // leave an unmarked gap.
            if (out.size() + p.size() > budget) break;
            out += p;
        }
        return out + std::string(ellipsis);
    }
    // Keep both ends: half the budget for the start, the rest for the end.
    const std::size_t headBudget = budget / 2;
    // A cap of 1024 gives a budget of 1021, of which the start may use 510. What it leaves unused
    // goes to the end, and `tail` stops at `head` so that no piece is written twice.
    std::size_t head = 0;
    std::size_t headBytes = 0;
    while (head < pieces.size() && headBytes + pieces[head].size() <= headBudget) headBytes += pieces[head++].size();
    std::size_t tail = pieces.size();
    std::size_t tailBytes = 0;
    while (tail > head && tailBytes + pieces[tail - 1].size() <= budget - headBytes) tailBytes += pieces[--tail].size();
    for (std::size_t k = 0; k < head; ++k) out += pieces[k];
    out += ellipsis;
    for (std::size_t k = tail; k < pieces.size(); ++k) out += pieces[k];
    return out;
}

namespace {

std::string dayOf(support::Date date) {
    return support::formatISO8601(date).substr(0, 10);
}

std::string sizeText(std::uint64_t bytes) {
    // Sizes beyond the largest signed 64-bit integer are given as that integer.
    constexpr std::uint64_t largest = 0x7FFFFFFFFFFFFFFFull;
    return support::formatFileByteCount(std::min(bytes, largest));
}

std::string name(std::string_view text) {
    return promptSafe(text, maxPromptNameBytes);
}

}  // namespace

// Writes the facts in a fixed order and leaves out optional lines that have nothing to say.
// Numbers and fixed words go in directly; texts held in the facts pass through name() or
// promptSafe(), so a line feed in a file name can't start a new line.
std::string ItemFacts::promptText() const {
    std::string out;
    out.reserve(512);
    // The line feed goes before each line but the first, so none is left at the end.
    auto line = [&](std::string_view text) {
        if (!out.empty()) out += '\n';
        out += text;
    };
    line("Path: " + promptSafe(path, maxPromptPathBytes, Shorten::keepEnds));
    if (isFolder) {
        line("Kind: folder");
    } else if (fileKind) {
        line("Kind: file (" + name(*fileKind) + ")");
    } else {
        line("Kind: file");
    }
    if (isFolder) {
        line(fmt::format("Size: {} in {}{} files and {} folders", sizeText(bytes),
                         countsAreLowerBounds ? "at least " : "", files, folders));
    } else {
        line("Size: " + sizeText(bytes));
    }
    if (newestChange) {
        // A file, or a folder whose two dates are equal, gets the single-date line.
        if (isFolder && oldestChange && *oldestChange < *newestChange) {
            line("Changed: most recently on " + dayOf(*newestChange) + ", oldest item from " + dayOf(*oldestChange));
        } else {
            line("Last changed: " + dayOf(*newestChange));
        }
    }
    if (!largest.empty()) {
        line("Largest items inside:");
        for (const auto& entry : largest) {
            line("- " + name(entry.name) + " (" + (entry.isFolder ? "folder" : "file") + ", " + sizeText(entry.bytes) +
                 ")");
        }
    }
    if (!extensions.empty()) {
        std::string text = "Files by name extension: ";
        bool first = true;
        for (const auto& group : extensions) {
            if (!first) text += "; ";
            first = false;
            text += group.name.empty() ? std::string("no extension") : "." + name(group.name);
            text += fmt::format(": {} files, {}", group.files, sizeText(group.bytes));
        }
        line(text);
    }
    if (app) {
        std::string text = "App named in the path: " + name(app->bundleID);
        if (app->name) text += " (" + name(*app->name) + ")";
        text += app->isInstalled ? ", installed on this computer" : ", not installed on this computer";
        line(text);
    }
    if (!explainedInside.empty()) {
        std::string text = "Known items inside it: ";
        bool first = true;
        for (const auto& item : explainedInside) {
            if (!first) text += "; ";
            first = false;
            text += name(item);
        }
        line(text);
    }
    // Notes get twice the cap of a name because they can wrap one in a sentence: package() adds 72
    // bytes, so a 200-byte extension makes 272, more than the 255 of a name.
    for (const auto& note : notes) line("Note: " + promptSafe(note, 2 * maxPromptNameBytes));
    return out;
}

// ---- JSON ----

namespace json = support::json;

// The key names are the stored form; from_json() looks up the same ones, so a renamed key has to
// change in both.
void to_json(json::Json& j, const ItemFacts::Entry& v) {
    j = json::Json{{"name", v.name}, {"bytes", v.bytes}, {"isFolder", v.isFolder}};
}
void from_json(const json::Json& j, ItemFacts::Entry& v) {
    v.name = json::field<std::string>(j, "name");
    v.bytes = json::field<std::uint64_t>(j, "bytes");
    v.isFolder = json::field<bool>(j, "isFolder");
}
void to_json(json::Json& j, const ItemFacts::Extension& v) {
    j = json::Json{{"name", v.name}, {"files", v.files}, {"bytes", v.bytes}};
}
void from_json(const json::Json& j, ItemFacts::Extension& v) {
    v.name = json::field<std::string>(j, "name");
    v.files = json::field<std::int64_t>(j, "files");
    v.bytes = json::field<std::uint64_t>(j, "bytes");
}
void to_json(json::Json& j, const ItemFacts::App& v) {
    j = json::Json{{"bundleID", v.bundleID}, {"isInstalled", v.isInstalled}};
    json::putOptional(j, "name", v.name);
}
void from_json(const json::Json& j, ItemFacts::App& v) {
    v.bundleID = json::field<std::string>(j, "bundleID");
    v.name = json::optionalField<std::string>(j, "name");
    v.isInstalled = json::field<bool>(j, "isInstalled");
}
// Empty lists are written as empty arrays, because from_json() reads them with field() and not
// optionalField(). `app` is written only when there is one.
void to_json(json::Json& j, const ItemFacts& v) {
    j = json::Json::object();
    j["path"] = v.path;
    j["isFolder"] = v.isFolder;
    json::putOptional(j, "fileKind", v.fileKind);
    j["bytes"] = v.bytes;
    j["files"] = v.files;
    j["folders"] = v.folders;
    j["countsAreLowerBounds"] = v.countsAreLowerBounds;
    json::putOptional(j, "newestChange", v.newestChange, json::dateValue);
    json::putOptional(j, "oldestChange", v.oldestChange, json::dateValue);
    j["largest"] = json::Json::array();
    for (const auto& e : v.largest) j["largest"].push_back(json::toJson(e));
    j["extensions"] = json::Json::array();
    for (const auto& e : v.extensions) j["extensions"].push_back(json::toJson(e));
    if (v.app) j["app"] = json::toJson(*v.app);
    j["explainedInside"] = v.explainedInside;
    j["notes"] = v.notes;
}
// Assigns every member, so nothing of an earlier value of `v` is left once this returns.
void from_json(const json::Json& j, ItemFacts& v) {
    v.path = json::field<std::string>(j, "path");
    v.isFolder = json::field<bool>(j, "isFolder");
    v.fileKind = json::optionalField<std::string>(j, "fileKind");
    v.bytes = json::field<std::uint64_t>(j, "bytes");
    v.files = json::field<std::int64_t>(j, "files");
    v.folders = json::field<std::int64_t>(j, "folders");
    v.countsAreLowerBounds = json::field<bool>(j, "countsAreLowerBounds");
    v.newestChange = json::optionalField<support::Date>(j, "newestChange");
    v.oldestChange = json::optionalField<support::Date>(j, "oldestChange");
    v.largest = json::field<std::vector<ItemFacts::Entry>>(j, "largest");
    v.extensions = json::field<std::vector<ItemFacts::Extension>>(j, "extensions");
    v.app = json::optionalField<ItemFacts::App>(j, "app");
    v.explainedInside = json::field<std::vector<std::string>>(j, "explainedInside");
    v.notes = json::field<std::vector<std::string>>(j, "notes");
}

}  // namespace explainer

using support::hashValues;

// Like the hashes below, this covers the members that the defaulted == compares. Adding one that
// == ignores would give equal values different hashes.
size_t std::hash<explainer::ItemFacts::Entry>::operator()(const explainer::ItemFacts::Entry& v) const noexcept {
    return hashValues(v.name, v.bytes, v.isFolder);
}
size_t std::hash<explainer::ItemFacts::Extension>::operator()(const explainer::ItemFacts::Extension& v) const noexcept {
    return hashValues(v.name, v.files, v.bytes);
}
size_t std::hash<explainer::ItemFacts::App>::operator()(const explainer::ItemFacts::App& v) const noexcept {
    return hashValues(v.bundleID, v.name, v.isInstalled);
}
size_t std::hash<explainer::ItemFacts::Limits>::operator()(const explainer::ItemFacts::Limits& v) const noexcept {
    return hashValues(v.entries, v.extensions, v.walk);
}
size_t std::hash<explainer::ItemFacts>::operator()(const explainer::ItemFacts& v) const noexcept {
    return hashValues(v.path, v.isFolder, v.fileKind, v.bytes, v.files, v.folders, v.countsAreLowerBounds,
                      v.newestChange, v.oldestChange, v.largest, v.extensions, v.app, v.explainedInside, v.notes);
}
