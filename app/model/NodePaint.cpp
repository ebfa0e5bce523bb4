/*
 * Gives each node of a scanned tree two small colour keys, one for its file kind and one for the
 * safety of the cleanup rule that covers it. fileKinds works up from names and sizes, then passes
 * the kind of packages, developer folders and system folders down to their contents. makeNodePaint
 * calls it, then spreads rule safety from parent to child and lists the keys that occur. Both rely
 * on a parent having a lower index than its children.
 */
#include "app/model/NodePaint.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "support/Unicode.h"

namespace app {
namespace {

using node_model::NodeKind;

// Keys are lower case, so a lookup must lower the extension first, as kindForExtension does. The
// table is built once, on the first call.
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
        // emplace keeps an existing entry, so an extension listed in two groups would stay with
        // the earlier group.
        for (const auto& [kind, names] : groups)
            for (const char* name : names) made.emplace(name, kind);
        return made;
    }();
    return table;
}

// Keys are matched with their exact case, "dSYM" and "prefPane" included, because folderKind and
// isPackageExtension look names up unchanged. The string_view keys point at literals, which live
// as long as the program.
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

// These are whole folder names, leading dot included, unlike the package table, which holds only
// the part after the dot.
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

// Only the part after the last dot counts: "backup.tar.GZ" is looked up as "gz". A name with no
// dot, with its only dot in front (".zip") or with a dot at the end is other.
FileKind kindForExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return FileKind::other;
    const std::string_view extension = name.substr(dot + 1);
    if (extension.size() > 13) return FileKind::other;
    const std::string lower = support::lowercased(extension);
    const auto& table = extensionTable();
    auto it = table.find(lower);
    return it == table.end() ? FileKind::other : it->second;
}

// A package extension is tried before the developer folder names; nullopt means the name decides
// nothing and the contents should. ".git" gives the piece "git", which is no package, and is then
// found under its full name.
std::optional<FileKind> folderKind(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        // The last non-empty piece between dots.
        std::size_t end = name.size();
        while (end > 0 && name[end - 1] == '.') --end;
        // Trailing dots are gone by now, so "Tool.app.." has end at 8 and yields "app". A name
        // made only of dots leaves end at 0 and is skipped.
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

// Expects the extension without its dot and in the table's own case: "app" matches, ".app" and
// "APP" do not.
bool isPackageExtension(std::string_view extension) {
    return packageTable().count(extension) != 0;
}

// Works in two passes. The first runs from the last node to the first, so a folder's children have
// reported to it before it is decided; the second runs forward, so a parent is final before its
// children copy from it. Swapping either direction would read unfinished values.
std::vector<std::uint8_t> fileKinds(const node_model::NodeTable& table) {
    const std::size_t n = table.count();
    std::vector<std::uint8_t> kinds(n, 0);
    // Marks nodes whose kind also covers everything below them, set by name or system path in the
    // first pass and handed down in the second.
    std::vector<std::uint8_t> fixed(n, 0);
    std::vector<std::uint64_t> bestSize(n, 0);
    std::vector<std::uint8_t> bestKind(n, 0);
    if (n == 0) return kinds;

    std::vector<std::uint32_t> systemFolders;
    // Folders inside a system folder that are excepted from its kind and coloured by their own
    // contents.
    std::vector<std::uint32_t> ownKind;
    if (table.rootPath() == "/") {
        // The Mac's system folders, then this system's own beside "/usr", "/bin" and "/sbin".
        for (const char* path : {"/System", "/usr", "/bin", "/sbin", "/private/var/vm", "/lib", "/lib32", "/lib64",
                                 "/libx32", "/boot", "/etc", "/var/lib"})
            if (auto node = table.nodeAtPath(path)) systemFolders.push_back(node->value);
        for (const char* path : {"/usr/local", "/System/Volumes/Data"})
            if (auto node = table.nodeAtPath(path)) ownKind.push_back(node->value);
    }
    // A linear search is enough: the two lists hold at most twelve and two nodes. Scans not rooted
    // at "/" leave both empty and return at once.
    const auto in = [](const std::vector<std::uint32_t>& set, std::uint32_t node) {
        return !set.empty() && std::find(set.begin(), set.end(), node) != set.end();
    };

    const auto& columns = table.columns();
    const std::uint32_t* parents = columns.parents.data();
    const std::uint8_t* nodeKinds = columns.kinds.data();
    const std::uint32_t* nameOffsets = columns.nameOffsets.data();
    const std::uint16_t* nameLengths = columns.nameLengths.data();
    const char* names = reinterpret_cast<const char*>(columns.names.data());
    constexpr auto directory = static_cast<std::uint8_t>(NodeKind::directory);
    constexpr auto none = node_model::NodeID::none.value;

    for (std::size_t i = n; i-- > 0;) {
        const auto node = static_cast<std::uint32_t>(i);
        const std::string_view name(names + nameOffsets[i], nameLengths[i]);
        std::uint8_t kind;
        // Tested before the node's type, so a system path that is not a directory, such as a link,
        // gets the system kind as well.
        if (in(systemFolders, node)) {
            kind = static_cast<std::uint8_t>(FileKind::macOS);
            fixed[i] = 1;
        } else if (nodeKinds[i] != directory) {
            kind = static_cast<std::uint8_t>(kindForExtension(name));
        } else if (auto own = folderKind(name)) {
            kind = static_cast<std::uint8_t>(*own);
            fixed[i] = 1;
        } else {
            // The kind of the largest child with a nonzero key, or 0 if there was none.
            kind = bestKind[i];
        }
        kinds[i] = kind;
        const std::uint32_t parent = parents[i];
        // Key 0 is not reported upward, so a folder holding 9 GB of unrecognised files and a 1 GB
        // video still becomes video.
        if (parent != none && kind != 0) {
            const std::uint64_t size = table.size(node_model::NodeID{node}, SizeMode::allocated);
            // Compares single children, not sums per kind: one 3 GB video beats two 2 GB images.
            // On equal sizes the child visited first, the one with the higher index, stays, and a
            // child of size 0 never counts.
            if (size > bestSize[parent]) {
                bestSize[parent] = size;
                bestKind[parent] = kind;
            }
        }
    }
    // The root at index 0 has no parent to inherit from, so the pass starts at 1.
    for (std::size_t i = 1; i < n; ++i) {
        const auto node = static_cast<std::uint32_t>(i);
        if (in(ownKind, node)) {
            // Stops the inheritance: fixed stays unset here, so what lies under "/usr/local" keeps
            // its own kinds although "/usr" is fixed.
            kinds[i] = bestKind[i];
        } else if (const std::uint32_t parent = parents[i]; parent != none && fixed[parent]) {
            // The outermost fixed folder wins, even over a child fixed by its own name:
            // "node_modules" inside "Tool.app" becomes app, and so does all it holds.
            kinds[i] = kinds[parent];
            fixed[i] = 1;
        }
    }
    return kinds;
}

// Both key lists are indexed by node value and have one entry per node; an empty tree gives empty
// lists.
NodePaint makeNodePaint(const node_model::DiskScan& scan, const rules::RuleAnalysis& analysis) {
    const auto& table = scan.tree;
    const std::size_t n = table.count();
    NodePaint paint;
    paint.kinds.keys = fileKinds(table);
    std::uint32_t presentKinds = 0;
    // One bit per key, so each key must stay below 32.
    for (auto kind : paint.kinds.keys) presentKinds |= 1u << kind;
    // Walking allFileKinds puts the present kinds in that list's order, whatever order the nodes
    // had.
    for (auto kind : allFileKinds)
        if (presentKinds & (1u << static_cast<unsigned>(kind)))
            paint.presentKinds.push_back(static_cast<std::uint8_t>(kind));

    struct Pair {
        std::uint32_t node;
        std::uint8_t key;
    };
    std::vector<Pair> pairs;
    pairs.reserve(analysis.items().size());
    // The safety value is shifted up by one so that 0 is left for nodes no rule covers.
    for (const auto& item : analysis.items())
        pairs.push_back({item.node.value, static_cast<std::uint8_t>(static_cast<unsigned>(item.rule->safety) + 1)});
    // Sorting by node lets the loop below advance through nodes and pairs together in one sweep.
    // It has to be stable: when several items name the same node, the first in the analysis's
    // order supplies the key.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.node < b.node; });

    auto& safety = paint.safety.keys;
    safety.assign(n, 0);
    const std::uint32_t* parents = table.columns().parents.data();
    std::size_t cursor = 0;
    std::uint32_t presentSafety = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto node = static_cast<std::uint32_t>(i);
        while (cursor < pairs.size() && pairs[cursor].node < node) ++cursor;
        std::uint8_t key;
        // Takes the first pair for this node; the loop after it steps over the rest.
        if (cursor < pairs.size() && pairs[cursor].node == node) {
            key = pairs[cursor].key;
            while (cursor < pairs.size() && pairs[cursor].node == node) ++cursor;
        } else if (parents[i] == node_model::NodeID::none.value) {
            key = 0;
        } else {
            // The nearest ancestor with an item of its own decides. With key 2 on node 3 and key 1
            // on its child 7, other children of 3 get 2 while 7 and its contents get 1.
            key = safety[parents[i]];
        }
        safety[i] = key;
        presentSafety |= 1u << key;
    }
    for (auto key : allSafetyKeys)
        if (presentSafety & (1u << static_cast<unsigned>(key)))
            paint.presentSafety.push_back(static_cast<std::uint8_t>(key));
    return paint;
}

}  // namespace app
