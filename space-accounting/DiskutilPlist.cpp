/*
 * Turns the disk tool's property-list output into container, volume and snapshot values. Each
 * public parser of raw output goes through topLevel, which separates unreadable bytes from a
 * readable list of the wrong shape, and then picks out fields with small helpers that answer none
 * for a missing or mistyped value. A missing required key at the top level is an error naming that
 * key, whereas a nested entry without its identifier is skipped so that the others survive.
 */
#include "space-accounting/DiskutilPlist.h"

#include <limits>
#include <memory>
#include <utility>

#include "platform/plist/PropertyList.h"
#include "space-accounting/ByteArithmetic.h"

namespace space_accounting::DiskutilPlist {

namespace {

using platform::PlistValue;

// The text the platform's reader gives for bytes that are no property list.
constexpr std::string_view unreadableText = "The data couldn't be read because it isn't in the correct format.";

// Accepts null and non-dictionaries and answers null for them, so a lookup can be passed straight
// to the typed readers, which accept null too. The result points into the parsed tree and is valid
// only while that tree lives.
const PlistValue* item(const PlistValue* dictionary, std::string_view key) {
    const auto* entries = dictionary ? dictionary->dictionary() : nullptr;
    if (entries == nullptr) return nullptr;
    const auto found = entries->find(key);
    return found == entries->end() ? nullptr : &found->second;
}

std::optional<std::string> stringValue(const PlistValue* node) {
    if (node == nullptr || node->string() == nullptr) return std::nullopt;
    return *node->string();
}

std::optional<bool> boolValue(const PlistValue* node) {
    if (node == nullptr || node->boolean() == nullptr) return std::nullopt;
    return *node->boolean();
}

// A property-list integer holds 64 bits; as a signed size it is read in two's complement.
std::optional<std::int64_t> signedValue(const PlistValue* node) {
    if (node == nullptr) return std::nullopt;
    if (const auto* integer = node->integer()) return *integer;
    if (const auto* real = node->real()) {
        std::int64_t out = 0;
        // A real such as 1.9 gives 1 and 1e30 gives the largest signed value; NaN falls through to
        // none.
        if (bytes::truncatedSigned(*real, out)) return out;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> unsignedValue(const PlistValue* node) {
    if (node == nullptr) return std::nullopt;
    // A stored -1 therefore comes back as 18446744073709551615.
    if (const auto* integer = node->integer()) return static_cast<std::uint64_t>(*integer);  // the same 64 bits
    if (const auto* real = node->real()) {
        std::uint64_t out = 0;
        if (bytes::truncatedUnsigned(*real, out)) return out;
    }
    return std::nullopt;
}

// The elements of an array whose every element is a dictionary; else none.
const platform::PlistArray* arrayOfDictionaries(const PlistValue* node) {
    const auto* items = node ? node->array() : nullptr;
    if (items == nullptr) return nullptr;
    // One stray element rejects the whole array, while an empty array passes. For the top-level
    // lists this means an empty list is a valid, empty result, but a mixed one is an error.
    for (const auto& element : *items)
        if (element.dictionary() == nullptr) return nullptr;
    return items;
}

support::Result<PlistValue, Error> topLevel(std::string_view output) {
    // Oversized input is refused before parsing and reported with the same text as malformed
    // input.
    if (output.size() > std::numeric_limits<uint32_t>::max()) {
        return support::unexpected(Error{PropertyListError{std::string(unreadableText)}});
    }
    auto root = platform::parsePropertyList(output);
    if (!root) return support::unexpected(Error{PropertyListError{std::string(unreadableText)}});
    // A well-formed list whose root is, say, an array gets a ParseError, not the unreadable-data
    // error.
    if (root->dictionary() == nullptr) return support::unexpected(Error{ParseError{"top level"}});
    return std::move(*root);
}

}  // namespace

std::string ParseError::description() const {
    return "ParseError(detail: \"" + detail + "\")";
}

std::string describe(const Error& error) {
    return std::visit([](const auto& e) { return e.description(); }, error);
}

support::Result<Info, Error> info(std::string_view output) {
    auto root = topLevel(output);
    if (!root) return support::unexpected(std::move(root).error());
    // Points into root, which has to stay alive until the last field is read.
    const PlistValue* dictionary = &*root;
    auto device = stringValue(item(dictionary, "DeviceIdentifier"));
    if (!device) return support::unexpected(Error{ParseError{"DeviceIdentifier"}});
    Info out;
    out.deviceIdentifier = std::move(*device);
    out.containerReference = stringValue(item(dictionary, "APFSContainerReference"));
    // A missing or non-boolean flag counts as not being a snapshot.
    out.isSnapshot = boolValue(item(dictionary, "APFSSnapshot")).value_or(false);
    return out;
}

std::optional<APFSVolume> volume(const PlistValue& dictionary) {
    if (dictionary.dictionary() == nullptr) return std::nullopt;
    auto device = stringValue(item(&dictionary, "DeviceIdentifier"));
    if (!device) return std::nullopt;
    APFSVolume out;
    // Copied, not moved, because the next line may still need the identifier as the fallback name.
    out.deviceIdentifier = *device;
    out.name = stringValue(item(&dictionary, "Name")).value_or(*device);
    if (const auto* roles = item(&dictionary, "Roles"); roles && roles->array()) {
        // A role that cannot be read whole (it holds a NUL) counts as a role of the wrong type:
        // then no role is read.
        std::vector<APFSVolume::Role> read;
        for (const auto& role : *roles->array()) {
            auto text = stringValue(&role);
            if (!text) {
                // Roles read so far are discarded as well: "System", 5, "Data" leaves the volume
                // with no roles instead of a partial list that hasRole would answer from.
                read.clear();
                break;
            }
            read.push_back(APFSVolume::Role{std::move(*text)});
        }
        out.roles = std::move(read);
    }
    // A size that is absent or not a number becomes 0, so callers cannot tell it from a real zero.
    out.capacityInUse = signedValue(item(&dictionary, "CapacityInUse")).value_or(0);
    return out;
}

std::optional<APFSContainer> container(const PlistValue& dictionary) {
    if (dictionary.dictionary() == nullptr) return std::nullopt;
    auto reference = stringValue(item(&dictionary, "ContainerReference"));
    if (!reference) return std::nullopt;
    APFSContainer out;
    out.reference = std::move(*reference);
    // A missing or mixed volume list does not reject the container; it is returned with no
    // volumes. Within a good list, only volumes lacking a device identifier are left out, and the
    // listed order is kept, which firstVolume depends on.
    if (const auto* volumes = arrayOfDictionaries(item(&dictionary, "Volumes"))) {
        for (const auto& element : *volumes)
            if (auto v = volume(element)) out.volumes.push_back(std::move(*v));
    }
    out.capacity = signedValue(item(&dictionary, "CapacityCeiling")).value_or(0);
    out.free = signedValue(item(&dictionary, "CapacityFree")).value_or(0);
    return out;
}

support::Result<std::vector<APFSContainer>, Error> containers(std::string_view output) {
    auto root = topLevel(output);
    if (!root) return support::unexpected(std::move(root).error());
    const auto* list = arrayOfDictionaries(item(&*root, "Containers"));
    if (list == nullptr) return support::unexpected(Error{ParseError{"Containers"}});
    std::vector<APFSContainer> out;
    for (const auto& element : *list)
        if (auto c = container(element)) out.push_back(std::move(*c));
    return out;
}

support::Result<std::vector<LocalSnapshot>, Error> snapshots(std::string_view output) {
    auto root = topLevel(output);
    if (!root) return support::unexpected(std::move(root).error());
    const auto* list = arrayOfDictionaries(item(&*root, "Snapshots"));
    if (list == nullptr) return support::unexpected(Error{ParseError{"Snapshots"}});
    std::vector<LocalSnapshot> out;
    for (const auto& entry : *list) {
        auto name = stringValue(item(&entry, "SnapshotName"));
        // An unnamed snapshot is dropped, since the name is what its kind and date are read from.
        if (!name) continue;
        LocalSnapshot snapshot;
        snapshot.name = std::move(*name);
        // The identifier and the purgeable flag stay empty when absent, unlike the sizes above, so
        // "not reported" remains distinct from 0 or false.
        snapshot.transactionID = unsignedValue(item(&entry, "SnapshotXID"));
        snapshot.isPurgeable = boolValue(item(&entry, "Purgeable"));
        out.push_back(std::move(snapshot));
    }
    return out;
}

}  // namespace space_accounting::DiskutilPlist
