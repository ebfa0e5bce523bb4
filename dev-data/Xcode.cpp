/*
 * Turns nodes of a finished scan into descriptions of Xcode's build folders, device support
 * folders and archives. Names, sizes and modification dates come from the node table, while
 * project paths, last-use dates and archive details come from property lists read from disk at the
 * time of the call. A property list that cannot be read, or lacks a key, leaves the field empty or
 * falls back on the table or on the folder's name; only an archive without a readable dictionary
 * gives no description. The functions that return a future wrap the plain reading functions and
 * run them on the "DevKit.io" queue; device support folders need the table alone and are described
 * on the calling thread.
 */
#include "dev-data/Xcode.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "dev-data/Text.h"
#include "dev-data/ToolQuery.h"
#include "platform/fsops/FileOps.h"
#include "platform/plist/PropertyList.h"
#include "support/Paths.h"

namespace dev_data::XcodeInventory {

namespace {

/// The dictionary in the file, or nothing when it cannot be read, is not a property list, or is not
/// a dictionary.
std::optional<platform::PlistValue> readDictionary(const std::string& path) {
    auto bytes = files::readRegularFile(path);
    // Empty files and those of more than UINT32_MAX bytes are turned away before the parser sees
    // them.
    if (!bytes || bytes->empty() || bytes->size() > UINT32_MAX) return std::nullopt;
    auto root = platform::parsePropertyList(*bytes);
    if (!root || root->dictionary() == nullptr) return std::nullopt;
    return root;
}

// Takes a null dictionary as one without the key, so callers can ask for items without first
// checking that the property list was read.
std::optional<std::string> textItem(const platform::PlistValue* dictionary, const char* key) {
    if (!dictionary) return std::nullopt;
    return platform::plistStringOfKey(*dictionary, key);
}

// A value of another type under the key counts as absent, just like a missing key or a null
// dictionary.
std::optional<support::Date> dateItem(const platform::PlistValue* dictionary, const char* key) {
    if (!dictionary || dictionary->dictionary() == nullptr) return std::nullopt;
    const auto found = dictionary->dictionary()->find(key);
    if (found == dictionary->dictionary()->end() || found->second.date() == nullptr) return std::nullopt;
    return support::Date{found->second.date()->sinceReferenceDate};
}

struct Subfolder {
    node_model::NodeID node;
    std::string path;
};

std::vector<Subfolder> directoryChildren(node_model::NodeID folder, const node_model::NodeTable& tree) {
    std::vector<Subfolder> result;
    for (auto child : tree.children(folder))
        if (tree.kind(child) == node_model::NodeKind::directory) result.push_back({child, tree.path(child)});
    return result;
}

// Covers the three Unicode number categories and not just 0 to 9, so "½" and "Ⅷ" count as well.
bool isNumeric(UChar32 c) {
    auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

std::string projectName(std::string_view folderName) {
    // The last dash is the one that counts, so a project name may hold dashes itself: "My-App-"
    // and 28 letters gives "My-App". A dash at position 0 would leave an empty name, so such a
    // folder keeps its full name.
    auto dash = folderName.rfind('-');
    if (dash == std::string_view::npos || dash == 0) return std::string(folderName);
    auto suffix = text::scalars(folderName.substr(dash + 1));
    // The length is counted in Unicode scalars, not bytes. One digit or capital among the 28 is
    // enough to keep the whole folder name.
    if (suffix.size() != 28) return std::string(folderName);
    for (char32_t c : suffix)
        if (!u_islower(static_cast<UChar32>(c)) || !u_isalpha(static_cast<UChar32>(c))) return std::string(folderName);
    return std::string(folderName.substr(0, dash));
}

DerivedDataFolder derivedDataFolder(node_model::NodeID node, const std::string& path,
                                    const node_model::NodeTable& tree) {
    DerivedDataFolder folder;
    folder.node = node;
    folder.path = path;
    folder.sizes = tree.sizes(node);
    auto info = readDictionary(path + "/info.plist");
    const platform::PlistValue* dictionary = info ? &*info : nullptr;
    // A workspace path "/Users/u/MyApp.xcodeproj" gives the name "MyApp". Without the path,
    // workspaceExists stays false, so it says something about the project only when workspacePath
    // is set.
    if (auto workspace = textItem(dictionary, "WorkspacePath")) {
        folder.workspacePath = *workspace;
        folder.name = support::deletingPathExtension(support::lastPathComponent(*workspace));
        folder.workspaceExists = platform::statusAtPath(*workspace).has_value();
    } else {
        folder.name = projectName(tree.name(node));
    }
    folder.lastUsed = dateItem(dictionary, "LastAccessedDate");
    // The table's date is that of the folder itself, a stand-by for when the property list gives
    // no last access.
    if (!folder.lastUsed) folder.lastUsed = tree.modifiedDate(node);
    return folder;
}

std::vector<DerivedDataFolder> readDerivedDataFolders(node_model::NodeID folder, const node_model::NodeTable& tree) {
    std::vector<DerivedDataFolder> result;
    for (const auto& child : directoryChildren(folder, tree))
        result.push_back(derivedDataFolder(child.node, child.path, tree));
    // Folders of equal allocated size keep the order the table gave them.
    std::stable_sort(result.begin(), result.end(), [](const DerivedDataFolder& a, const DerivedDataFolder& b) {
        return a.sizes.allocated > b.sizes.allocated;
    });
    return result;
}

support::Future<std::vector<DerivedDataFolder>> derivedDataFolders(node_model::NodeID folder,
                                                                   std::shared_ptr<const node_model::NodeTable> tree) {
    // The closure holds its own reference to the table, which keeps the plain reference passed on
    // valid while the read runs.
    return DevKitIO::run([folder, tree = std::move(tree)] { return readDerivedDataFolders(folder, *tree); });
}

// Looks for the first word in parentheses and reads backwards from it. "iPhone15,2 17.0 (21A329)"
// splits into three words with the build at index 2, so the version is word 1 and the model word
// 0. "17.0 (21A329)" has the build at index 1 and gives no model. Words after the build are
// ignored.
std::optional<DeviceSupportName> DeviceSupportName::parse(std::string_view name) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start <= name.size()) {
        auto end = name.find(' ', start);
        if (end == std::string_view::npos) end = name.size();
        // Runs of spaces add no empty words, so front() and back() below have a character to look
        // at.
        if (end > start) words.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    std::size_t at = words.size();
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].front() == '(' && words[i].back() == ')' && words[i].size() >= 2) {
            at = i;
            break;
        }
        // A lone "(" both begins and ends with a parenthesis only when it is ")" too: not possible.
    }
    // Without a build, or with no word before it to be the version, the name is not of this form.
    if (at == words.size() || at == 0) return std::nullopt;
    std::string_view version = words[at - 1];
    auto first = text::scalars(version);
    if (first.empty() || !isNumeric(static_cast<UChar32>(first.front()))) return std::nullopt;
    DeviceSupportName parsed;
    parsed.version = std::string(version);
    if (at >= 2) parsed.model = std::string(words[at - 2]);
    // Strips the parentheses. "()" gives a build that is present but empty.
    parsed.build = std::string(words[at].substr(1, words[at].size() - 2));
    return parsed;
}

std::vector<DeviceSupportFolder> deviceSupportFolders(node_model::NodeID folder, const node_model::NodeTable& tree) {
    std::string platform = tree.name(folder);
    static constexpr std::string_view suffix = " DeviceSupport";
    // Removes each occurrence, wherever it stands: "iOS DeviceSupport" becomes "iOS".
    for (auto at = platform.find(suffix); at != std::string::npos; at = platform.find(suffix, at))
        platform.erase(at, suffix.size());
    std::vector<DeviceSupportFolder> result;
    for (const auto& child : directoryChildren(folder, tree)) {
        DeviceSupportFolder entry;
        entry.node = child.node;
        entry.path = child.path;
        entry.platform = platform;
        const std::string name = tree.name(child.node);
        if (auto parsed = DeviceSupportName::parse(name)) {
            entry.version = parsed->version;
            entry.build = parsed->build;
            entry.model = parsed->model;
        } else {
            // A name that does not parse still gets an entry, with the whole name as its version
            // and neither build nor model. It takes part in the sort below under that name.
            entry.version = name;
        }
        entry.modified = tree.modifiedDate(child.node);
        entry.sizes = tree.sizes(child.node);
        result.push_back(std::move(entry));
    }
    std::stable_sort(result.begin(), result.end(), [](const DeviceSupportFolder& a, const DeviceSupportFolder& b) {
        return text::compareNumerically(a.version, b.version) > 0;
    });
    return result;
}

// The name and creation date sit at the top level of the property list; version, build and
// identifier sit in the nested "ApplicationProperties" dictionary. If that is missing or of
// another type, those three stay empty and the archive is still described.
std::optional<ArchiveInfo> readArchiveInfo(const std::string& path) {
    auto info = readDictionary(path + "/Info.plist");
    if (!info) return std::nullopt;
    ArchiveInfo archive;
    const platform::PlistValue* properties = nullptr;
    if (const auto found = info->dictionary()->find("ApplicationProperties");
        found != info->dictionary()->end() && found->second.dictionary() != nullptr)
        properties = &found->second;
    auto name = textItem(&*info, "Name");
    // Without a "Name" item, "/a/MyApp.xcarchive" is called "MyApp".
    archive.name = name ? *name : support::deletingPathExtension(support::lastPathComponent(path));
    if (properties) {
        archive.version = textItem(properties, "CFBundleShortVersionString");
        archive.build = textItem(properties, "CFBundleVersion");
        archive.bundleID = textItem(properties, "CFBundleIdentifier");
    }
    archive.created = dateItem(&*info, "CreationDate");
    return archive;
}

support::Future<std::optional<ArchiveInfo>> archiveInfo(std::string path) {
    return DevKitIO::run([path = std::move(path)] { return readArchiveInfo(path); });
}

}  // namespace dev_data::XcodeInventory
