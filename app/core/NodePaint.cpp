/*
 * Gives each node of a scanned tree two one-byte keys, one for its file kind and one for its
 * safety. makeNodePaint runs fileKinds and then inheritedKeys over the same node table and notes
 * which values occur. fileKinds judges files by extension and folders by name, lets the largest
 * child decide for the remaining folders in a walk up the tree, and then hands fixed kinds down.
 * The passes that follow parent links rely on a parent standing before its children in the table.
 */
#include "app/core/NodePaint.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "support/SideBySide.h"
#include "support/Unicode.h"

namespace app {
namespace {

using node_model::NodeKind;

// Built once, on the first call, and only read afterwards. The initialisation of a local static is
// thread-safe, which matters because fileKinds looks extensions up from several threads. Keys must
// be lower case, since kindForExtension lower-cases what it searches for.
const std::unordered_map<std::string, FileKind>& extensionTable() {
    static const std::unordered_map<std::string, FileKind> table = [] {
        std::unordered_map<std::string, FileKind> made;
        const std::pair<FileKind, std::vector<const char*>> groups[] = {
            {FileKind::video,
             {"mov", "mp4", "m4v", "avi", "mkv", "webm", "mpg", "mpeg", "wmv", "flv", "3gp", "mts", "m2ts", "braw",
              "r3d", "prores"}},
            {FileKind::image,
             {"jpg", "jpeg", "png", "gif", "heic", "heif", "tif", "tiff", "bmp", "webp", "raw",  "cr2",
              "cr3", "nef",  "arw", "dng", "orf",  "raf",  "psd", "svg",  "ico", "icns", "avif", "jxl"}},
            {FileKind::audio,
             {"mp3", "m4a", "aac", "wav", "aif", "aiff", "flac", "alac", "ogg", "opus", "caf", "m4b", "m4p", "mid",
              "midi"}},
            {FileKind::document,
             {"pdf", "doc",  "docx", "xls", "xlsx", "ppt", "pptx", "pages", "numbers", "key",  "txt",
              "rtf", "rtfd", "md",   "csv", "epub", "odt", "ods",  "odp",   "tex",     "html", "htm"}},
            {FileKind::developer,
             {"swift",
              "m",
              "mm",
              "h",
              "hpp",
              "c",
              "cc",
              "cpp",
              "rs",
              "go",
              "py",
              "pyc",
              "rb",
              "java",
              "kt",
              "kts",
              "class",
              "jar",
              "js",
              "mjs",
              "cjs",
              "ts",
              "tsx",
              "jsx",
              "json",
              "map",
              "css",
              "scss",
              "vue",
              "svelte",
              "php",
              "sh",
              "zsh",
              "lua",
              "dart",
              "o",
              "a",
              "dylib",
              "so",
              "pch",
              "pcm",
              "swiftmodule",
              "swiftinterface",
              "swiftdoc",
              "dex",
              "wasm",
              "node",
              "lock",
              "yml",
              "yaml",
              "toml",
              "gguf",
              "safetensors",
              "onnx",
              "pt",
              "pth",
              "ckpt",
              "bin",
              "mlmodel"}},
            {FileKind::archive, {"zip", "tar", "gz",   "tgz", "bz2",         "xz",  "zst",  "7z",  "rar",  "dmg",
                                 "iso", "pkg", "mpkg", "img", "sparseimage", "xip", "ipsw", "vdi", "vmdk", "qcow2"}},
        };
        // emplace leaves an existing key alone, so an extension listed in two groups would keep
        // the kind of the earlier one.
        for (const auto& [kind, names] : groups)
            for (const char* name : names) made.emplace(name, kind);
        return made;
    }();
    return table;
}

// The keys are views of string literals, which live as long as the program. They are compared byte
// for byte, so "dSYM" matches and "dsym" does not.
const std::unordered_map<std::string_view, FileKind>& packageTable() {
    static const std::unordered_map<std::string_view, FileKind> table = {
        {"app", FileKind::app},
        {"appex", FileKind::app},
        {"prefPane", FileKind::app},
        {"plugin", FileKind::app},
        {"bundle", FileKind::app},
        {"framework", FileKind::developer},
        {"xcarchive", FileKind::developer},
        {"xcodeproj", FileKind::developer},
        {"xcworkspace", FileKind::developer},
        {"xcassets", FileKind::developer},
        {"docarchive", FileKind::developer},
        {"dSYM", FileKind::developer},
        {"simruntime", FileKind::developer},
        {"photoslibrary", FileKind::image},
        {"photoslibrary-migrating", FileKind::image},
        {"aplibrary", FileKind::image},
        {"lrlibrary", FileKind::image},
        {"musiclibrary", FileKind::audio},
        {"band", FileKind::audio},
        {"logicx", FileKind::audio},
        {"fcpbundle", FileKind::video},
        {"imovielibrary", FileKind::video},
        {"tvlibrary", FileKind::video},
        {"fcpxml", FileKind::video},
        {"sparsebundle", FileKind::archive},
        {"vmwarevm", FileKind::archive},
        {"pvm", FileKind::archive},
        {"utm", FileKind::archive},
    };
    return table;
}

// Whole folder names, with any leading dot: folderKind compares the full name here, not a piece of
// it.
const std::unordered_set<std::string_view>& developerFolders() {
    static const std::unordered_set<std::string_view> names = {
        "node_modules",  ".git",        ".build",        "DerivedData",   "build",      "dist",
        "target",        ".next",       ".nuxt",         ".turbo",        ".gradle",    "Pods",
        "Carthage",      "venv",        ".venv",         "__pycache__",   ".tox",       ".mypy_cache",
        ".pytest_cache", ".ruff_cache", ".cargo",        ".rustup",       ".npm",       ".pnpm-store",
        ".yarn",         ".m2",         ".cache",        "site-packages", "vendor",     ".dart_tool",
        ".expo",         ".svelte-kit", ".parcel-cache", "coverage",      "xcuserdata", "SourcePackages",
    };
    return names;
}

}  // namespace

FileKind kindForExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    // A name whose last dot is missing, in front or at the very end has no extension, so ".mov"
    // and "clip." are both other. "a.tar.gz" is judged by "gz" alone and becomes an archive.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return FileKind::other;
    const std::string_view extension = name.substr(dot + 1);
    // Keeps the loop below inside the buffer; this limit and the size of ascii must change
    // together.
    if (extension.size() > 13) return FileKind::other;
    // Most extensions are ASCII, lower-cased here without the Unicode case mapping.
    char ascii[13];
    bool isASCII = true;
    // Ends after the first byte of 0x80 or more; ascii is then incomplete and the whole extension
    // goes through support::lowercased instead. "HEIC" stays on the short way and is looked up as
    // "heic".
    for (std::size_t i = 0; i < extension.size() && isASCII; ++i) {
        const auto c = static_cast<unsigned char>(extension[i]);
        isASCII = c < 0x80;
        ascii[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    const std::string lower = isASCII ? std::string(ascii, extension.size()) : support::lowercased(extension);
    const auto& table = extensionTable();
    auto it = table.find(lower);
    return it == table.end() ? FileKind::other : it->second;
}

// The package extension is tried before the developer names, so it wins when both match. A name
// without a dot skips the package table: a folder called just "app" gets no kind.
std::optional<FileKind> folderKind(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        // The last non-empty piece between dots.
        std::size_t end = name.size();
        while (end > 0 && name[end - 1] == '.') --end;
        // For "Foo.app.." the loop moves end from 9 to 7, the search back from index 6 finds the
        // dot at 3, and the piece is "app". With no earlier dot the piece starts at 0, so "app."
        // gives "app" too. A name made only of dots leaves end at 0 and has no piece to look up.
        if (end > 0) {
            const auto start = name.rfind('.', end - 1);
            const std::string_view last = name.substr(start == std::string_view::npos ? 0 : start + 1,
                                                      end - (start == std::string_view::npos ? 0 : start + 1));
            const auto& packages = packageTable();
            if (auto it = packages.find(last); it != packages.end()) return it->second;
        }
    }
    if (developerFolders().count(name)) return FileKind::developer;
    return std::nullopt;
}

bool isPackageExtension(std::string_view extension) {
    return packageTable().count(extension) != 0;
}

std::vector<std::uint8_t> fileKinds(const node_model::NodeTable& table) {
    const std::size_t n = table.count();
    // A folder's kind is gathered in its own entry while its children are walked, before the
    // folder itself is reached: two bytes a node, whatever the tree.
    std::vector<std::uint8_t> kinds(n, 0);
    // 1 marks a node whose kind the last pass hands on to its children.
    std::vector<std::uint8_t> fixed(n, 0);
    if (n == 0) return kinds;

    std::vector<std::uint32_t> systemFolders;
    std::vector<std::uint32_t> ownKind;
    // The absolute paths below are looked up only for a scan that starts at "/"; one that the
    // table does not hold is left out of its list.
    if (table.rootPath() == "/") {
        // The Mac's system folders, then this system's own beside "/usr", "/bin" and "/sbin".
        for (const char* path : {"/System", "/usr", "/bin", "/sbin", "/private/var/vm", "/lib", "/lib32", "/lib64",
                                 "/libx32", "/boot", "/etc", "/var/lib"})
            if (auto node = table.nodeAtPath(path)) systemFolders.push_back(node->value);
        for (const char* path : {"/usr/local", "/System/Volumes/Data"})
            if (auto node = table.nodeAtPath(path)) ownKind.push_back(node->value);
    }
    // Both sets hold folders near the top, early in the table: nodes after the last are in neither.
    std::uint32_t lastListed = 0;
    for (auto node : systemFolders) lastListed = std::max(lastListed, node);
    for (auto node : ownKind) lastListed = std::max(lastListed, node);
    // The number test comes first, so the linear search is spared for all nodes past the last
    // listed one.
    const auto in = [lastListed](const std::vector<std::uint32_t>& set, std::uint32_t node) {
        return node <= lastListed && !set.empty() && std::find(set.begin(), set.end(), node) != set.end();
    };
    // The kind of the largest child of each folder of ownKind (those keep it over an inherited one).
    std::vector<std::pair<std::uint32_t, std::uint8_t>> ownBest;

    const auto& columns = table.columns();
    const std::uint32_t* parents = columns.parents.data();
    const std::uint8_t* nodeKinds = columns.kinds.data();
    const std::uint32_t* nameOffsets = columns.nameOffsets.data();
    const std::uint16_t* nameLengths = columns.nameLengths.data();
    const std::uint64_t* allocated = columns.allocatedSizes.data();
    const char* names = reinterpret_cast<const char*>(columns.names.data());
    constexpr auto directory = static_cast<std::uint8_t>(NodeKind::directory);
    constexpr auto none = node_model::NodeID::none.value;

    // The children of a folder are contiguous, and come after it: walked from the last node down,
    // each folder's children come one after the other, and all of them before the folder. The
    // largest child with a kind (the last one seen of equal sizes) is tracked over one run of
    // children and stored in the folder's entry when the run ends.
    // The kinds of the files first, by their names alone, in stretches on several threads.
    {
        // There is one stretch below 524,288 nodes, then one per full 262,144 up to the processor
        // limit. With 1,000,000 nodes and a limit of at least three, that makes 3 stretches of
        // 333,334, the last cut short at n. Each stretch writes only its own entries of kinds, so
        // no lock is needed. Folders are left at 0 for the walk that follows.
        const std::size_t stretches = std::clamp<std::size_t>(n / 262'144, 1, support::processorsUpTo(8));
        const std::size_t length = (n + stretches - 1) / stretches;
        auto kindFiles = [&](std::size_t s) {
            for (std::size_t i = s * length, end = std::min(n, (s + 1) * length); i < end; ++i)
                if (nodeKinds[i] != directory)
                    kinds[i] = static_cast<std::uint8_t>(
                        kindForExtension(std::string_view(names + nameOffsets[i], nameLengths[i])));
        };
        support::sideBySide(stretches, stretches, kindFiles);
    }

    std::uint32_t current = none;
    std::uint64_t bestSize = 0;
    std::uint8_t bestKind = 0;
    for (std::size_t i = n; i-- > 0;) {
        const auto node = static_cast<std::uint32_t>(i);
        const std::uint32_t parent = parents[i];
        // A change of parent ends a run of children. The result must be stored before kinds[i] is
        // read below: when a folder stands directly before its first child, its gathered kind
        // arrives in the same step that handles the folder itself. A folder without children keeps
        // its initial 0.
        if (parent != current) {
            if (current != none) kinds[current] = bestKind;
            current = parent;
            bestSize = 0;
            bestKind = 0;
        }
        const std::string_view name(names + nameOffsets[i], nameLengths[i]);
        std::uint8_t kind;
        // Saved before the branches below can replace it with a kind taken from the path or name;
        // here kinds[i] is still what the folder's children gave.
        if (in(ownKind, node)) ownBest.emplace_back(node, kinds[i]);
        if (in(systemFolders, node)) {
            kind = static_cast<std::uint8_t>(FileKind::macOS);
            fixed[i] = 1;
        } else if (nodeKinds[i] != directory) {
            kind = kinds[i];
        } else if (auto own = folderKind(name)) {
            kind = static_cast<std::uint8_t>(*own);
            fixed[i] = 1;
        } else {
            kind = kinds[i];
        }
        kinds[i] = kind;
        // Kind 0 counts as no kind, so a larger child that has it is passed over: children of 10
        // bytes with kind 1, 30 bytes with kind 0 and 20 bytes with kind 2 give the folder kind 2.
        // The strict comparison also ignores children that occupy no space and, between equal
        // sizes, keeps the one with the higher node number, which this walk meets first.
        if (parent != none && kind != 0 && allocated[i] > bestSize) {
            bestSize = allocated[i];
            bestKind = kind;
        }
    }
    // Rising node numbers make a parent final before its children read it, so a fixed kind reaches
    // any depth in one pass. The outer folder wins: a node_modules folder inside Foo.app takes the
    // app kind, replacing the one its name gave it.
    for (std::size_t i = 1; i < n; ++i) {
        const auto node = static_cast<std::uint32_t>(i);
        // The saved kind is put back without marking the folder as fixed, which interrupts the
        // inheritance: /usr stays macOS, while files directly in /usr/local keep the kinds of
        // their extensions.
        if (in(ownKind, node)) {
            for (const auto& [folder, best] : ownBest)
                if (folder == node) kinds[i] = best;
        } else if (const std::uint32_t parent = parents[i]; parent != none && fixed[parent]) {
            kinds[i] = kinds[parent];
            fixed[i] = 1;
        }
    }
    return kinds;
}

std::uint32_t inheritedKeys(const node_model::NodeTable& table, const std::vector<NodeKey>& items,
                            std::vector<std::uint8_t>& keys) {
    const std::size_t n = table.count();
    keys.assign(n, 0);
    const std::uint32_t* parents = table.columns().parents.data();
    // Moves only forward, in step with the nodes, which is why the items must be sorted: one
    // listed after an item with a higher node number would be passed without effect.
    std::size_t cursor = 0;
    std::uint32_t present = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto node = static_cast<std::uint32_t>(i);
        while (cursor < items.size() && items[cursor].node < node) ++cursor;
        std::uint8_t key;
        // Of several items for one node the first gives the key and the others are skipped. An
        // item inside another replaces the inherited key for its own subtree: if node 2 has key 3
        // and its child 5 has key 1, the children of 5 get 1 and the other children of 2 get 3.
        if (cursor < items.size() && items[cursor].node == node) {
            key = items[cursor].key;
            while (cursor < items.size() && items[cursor].node == node) ++cursor;
        } else if (parents[i] == node_model::NodeID::none.value) {
            key = 0;
        } else {
            // Already final, because the parent has a lower number than the node.
            key = keys[parents[i]];
        }
        keys[i] = key;
        present |= 1u << key;
    }
    return present;
}

NodePaint makeNodePaint(const node_model::DiskScan& scan, const rules::RuleAnalysis& analysis) {
    const auto& table = scan.tree;
    NodePaint paint;
    paint.kinds.keys = fileKinds(table);
    // Collects the kinds as bits, so each must be below 32. The list made from them follows the
    // order of allFileKinds, not the order of the nodes.
    std::uint32_t presentKinds = 0;
    for (auto kind : paint.kinds.keys) presentKinds |= 1u << kind;
    for (auto kind : allFileKinds)
        if (presentKinds & (1u << static_cast<unsigned>(kind)))
            paint.presentKinds.push_back(static_cast<std::uint8_t>(kind));

    // The safety value is raised by one because inheritedKeys uses 0 for nodes outside all items;
    // a safety of 0 thus becomes key 1.
    std::vector<NodeKey> pairs;
    pairs.reserve(analysis.items().size());
    for (const auto& item : analysis.items())
        pairs.push_back({item.node.value, static_cast<std::uint8_t>(static_cast<unsigned>(item.rule->safety) + 1)});
    // Stable, so that items on the same node stay in the order of the analysis and inheritedKeys
    // takes the earliest of them.
    std::stable_sort(pairs.begin(), pairs.end(), [](const NodeKey& a, const NodeKey& b) { return a.node < b.node; });
    std::vector<std::uint8_t> safety;
    const std::uint32_t presentSafety = inheritedKeys(table, pairs, safety);
    paint.safety.keys = std::move(safety);
    for (auto key : allSafetyKeys)
        if (presentSafety & (1u << static_cast<unsigned>(key)))
            paint.presentSafety.push_back(static_cast<std::uint8_t>(key));
    return paint;
}

}  // namespace app
