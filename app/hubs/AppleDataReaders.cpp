/*
 * Turns property lists and file names found on disk into optional facts and short display texts.
 * Reads go through readDictionary, whose result firstHolding searches by key and text or date then
 * checks for type, so a failure at one step passes down the chain as none instead of an error.
 * DeviceBackup::load fills a plain record that detail later puts into words; parseRestoreImageName
 * does the same for restoreImageTitle, working from the name alone without opening the file. The
 * calls share no state.
 */
#include "app/hubs/AppleDataReaders.h"

#include <vector>

#include "app-evidence/PropertyList.h"
#include "platform/ReadFile.h"
#include "platform/plist/PropertyList.h"
#include "support/Paths.h"
#include "support/Translation.h"

namespace app {

namespace {

using platform::PlistDictionary;
using platform::PlistValue;

/// The top-level dictionary of the property list at the path; none for a missing, unreadable,
/// oversized or malformed file, or a top level that is not a dictionary.
std::optional<PlistDictionary> readDictionary(const std::string& path) {
    // An oversized file fails outright rather than being cut at the limit, so the parser is not
    // handed half a property list.
    auto bytes = platform::readFile(path, {.limit = app_evidence::propertyListReadLimit,
                                           .overflow = platform::ReadOptions::Overflow::fail,
                                           .followLinks = true,
                                           .regularOnly = true});
    if (!bytes || bytes.value().empty()) return std::nullopt;
    auto value = platform::parsePropertyList(bytes.value());
    if (!value) return std::nullopt;
    // The pointer reaches into the local value, so the dictionary can be moved out instead of
    // copied.
    if (auto* dictionary = std::get_if<PlistDictionary>(&value->value)) return std::move(*dictionary);
    return std::nullopt;
}

/// One source of a field: a dictionary, when present, and the key in it.
struct Source {
    // Borrowed, not owned: firstHolding returns a pointer into this dictionary, which must
    // therefore outlive the use of that result.
    const std::optional<PlistDictionary>* dictionary;
    std::string_view key;
};

/// The value of the first source that holds its key, none when no source does.
const PlistValue* firstHolding(std::initializer_list<Source> sources) {
    for (const Source& source : sources) {
        if (!*source.dictionary) continue;
        const auto found = (*source.dictionary)->find(source.key);
        if (found != (*source.dictionary)->end()) return &found->second;
    }
    return nullptr;
}

// Accepts null so that it can wrap firstHolding directly, and returns its own string so that the
// result outlives the dictionaries.
std::optional<std::string> text(const PlistValue* value) {
    if (!value || !value->string()) return std::nullopt;
    return *value->string();
}

std::optional<support::Date> date(const PlistValue* value) {
    if (!value || !value->date()) return std::nullopt;
    return support::Date{value->date()->sinceReferenceDate};
}

bool startsWith(const std::optional<std::string>& text, std::string_view prefix) {
    return text && text->starts_with(prefix);
}

}  // namespace

std::string_view toString(AttachmentKind kind) {
    switch (kind) {
        case AttachmentKind::photos:
            return "photos";
        case AttachmentKind::videos:
            return "videos";
        case AttachmentKind::audio:
            return "audio";
        case AttachmentKind::other:
            return "other";
    }
    // Reached only by a value outside the enumerators, since every case above returns.
    return "other";
}

std::optional<AttachmentKind> attachmentKindFromString(std::string_view text) {
    // Searching through toString keeps both directions in step, but a new kind is found only once
    // it is in allAttachmentKinds. The match is exact: "Photos" gives none.
    for (const AttachmentKind kind : allAttachmentKinds)
        if (toString(kind) == text) return kind;
    return std::nullopt;
}

std::string title(AttachmentKind kind) {
    switch (kind) {
        case AttachmentKind::photos:
            return support::trText("Hubs", "Photos");
        case AttachmentKind::videos:
            return support::trText("Hubs", "Videos");
        case AttachmentKind::audio:
            return support::trText("Hubs", "Audio");
        case AttachmentKind::other:
            break;
    }
    return support::trText("Hubs", "Other Files");
}

DeviceBackup DeviceBackup::load(const std::string& folder) {
    const auto info = readDictionary(folder + "/Info.plist");
    const auto manifest = readDictionary(folder + "/Manifest.plist");
    // Lifted out of the manifest into its own optional so that it can serve as a Source; when
    // absent or not a dictionary it stays none and firstHolding skips it.
    std::optional<PlistDictionary> lockdown;
    if (manifest) {
        const auto found = manifest->find("Lockdown");
        if (found != manifest->end() && found->second.dictionary()) lockdown = *found->second.dictionary();
    }
    DeviceBackup backup;
    backup.deviceName =
        text(firstHolding({{&info, "Device Name"}, {&info, "Display Name"}, {&lockdown, "DeviceName"}}));
    backup.productType = text(firstHolding({{&info, "Product Type"}, {&lockdown, "ProductType"}}));
    backup.systemVersion = text(firstHolding({{&info, "Product Version"}, {&lockdown, "ProductVersion"}}));
    backup.lastBackup = date(firstHolding({{&info, "Last Backup Date"}, {&manifest, "Date"}}));
    // Stays none unless the value is a boolean, which lets detail leave encryption out rather than
    // claim "Not encrypted".
    if (const PlistValue* encrypted = firstHolding({{&manifest, "IsEncrypted"}}); encrypted && encrypted->boolean())
        backup.isEncrypted = *encrypted->boolean();
    return backup;
}

std::optional<std::string> DeviceBackup::detail(const DeviceBackup& backup) {
    std::vector<std::string> parts;
    if (backup.productType) parts.push_back(*backup.productType);
    // An unknown product type also takes the iOS wording: version 17.5 without a type reads "iOS
    // 17.5".
    if (backup.systemVersion)
        parts.push_back(startsWith(backup.productType, "iPad")
                            ? support::trFormat("Hubs", "iPadOS {0}")(*backup.systemVersion)
                            : support::trFormat("Hubs", "iOS {0}")(*backup.systemVersion));
    if (backup.isEncrypted)
        parts.push_back(*backup.isEncrypted ? support::trText("Hubs", "Encrypted")
                                            : support::trText("Hubs", "Not encrypted"));
    if (parts.empty()) return std::nullopt;
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += " \u00B7 ";
        joined += parts[i];
    }
    return joined;
}

std::optional<std::string> macOSInstallerTitle(const std::optional<std::string>& version) {
    if (!version) return std::nullopt;
    return support::trFormat("Hubs", "Version {0}")(*version);
}

std::optional<std::string> installerPlatformVersion(const std::string& bundlePath) {
    const auto info = readDictionary(bundlePath + "/Contents/Info.plist");
    return text(firstHolding({{&info, "DTPlatformVersion"}}));
}

RestoreImageName parseRestoreImageName(std::string_view fileName) {
    const std::string stem = support::deletingPathExtension(support::lastPathComponent(fileName));
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= stem.size()) {
        // After the last "_" find gives npos; min turns that into the stem's length, so start
        // moves one past it and the loop stops. Without min, npos + 1 would wrap to 0 and the loop
        // would not end. In "A__B" the pieces end at 1, 2 and 4, and the empty one at 2 is
        // dropped.
        const std::size_t end = std::min(stem.find('_', start), stem.size());
        if (end > start) pieces.push_back(stem.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.size() < 4 || pieces.back() != "Restore") return {};
    // Counting from the end lets extra pieces follow the model: "A_B_17.5_21F79_Restore" has five,
    // so index 2 gives 17.5 and index 3 gives 21F79. With only three pieces the model and version
    // would be the same one, hence the minimum of four.
    return {pieces.front(), pieces[pieces.size() - 3], pieces[pieces.size() - 2]};
}

std::optional<std::string> restoreImageTitle(const RestoreImageName& name) {
    if (!name.version || !name.build) return std::nullopt;
    // A missing model fails each prefix test and ends at "Software"; only version and build are
    // required.
    if (startsWith(name.model, "iPhone") || startsWith(name.model, "iPod"))
        return support::trFormat("Hubs", "iOS {0} ({1})")(*name.version, *name.build);
    if (startsWith(name.model, "iPad"))
        return support::trFormat("Hubs", "iPadOS {0} ({1})")(*name.version, *name.build);
    return support::trFormat("Hubs", "Software {0} ({1})")(*name.version, *name.build);
}

}  // namespace app
