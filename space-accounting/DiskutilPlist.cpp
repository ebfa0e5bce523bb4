#include "space-accounting/DiskutilPlist.h"

#include <limits>
#include <memory>

#include "platform/plist/PlistNesting.h"
#include "platform/plist/PlistValues.h"
#include "space-accounting/ByteArithmetic.h"

namespace space_accounting::DiskutilPlist {

namespace {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using OwnedPlist = std::unique_ptr<void, PlistDeleter>;

// The text the platform's reader gives for bytes that are no property list.
constexpr std::string_view unreadableText = "The data couldn't be read because it isn't in the correct format.";

bool isType(plist_t node, plist_type type) {
    return node != nullptr && plist_get_node_type(node) == type;
}

plist_t item(plist_t dictionary, const char* key) {
    return plist_dict_get_item(dictionary, key);
}

std::optional<std::string> stringValue(plist_t node) {
    return platform::plistString(node);
}

std::optional<bool> boolValue(plist_t node) {
    if (!isType(node, PLIST_BOOLEAN)) return std::nullopt;
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

// A property-list integer holds 64 bits; as a signed size it is read in two's complement.
std::optional<std::int64_t> signedValue(plist_t node) {
    if (isType(node, PLIST_UINT)) {
        uint64_t raw = 0;
        plist_get_uint_val(node, &raw);
        return static_cast<std::int64_t>(raw);  // modular, defined since C++20
    }
    if (isType(node, PLIST_REAL)) {
        double real = 0;
        plist_get_real_val(node, &real);
        std::int64_t out = 0;
        if (bytes::truncatedSigned(real, out)) return out;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> unsignedValue(plist_t node) {
    if (isType(node, PLIST_UINT)) {
        uint64_t raw = 0;
        plist_get_uint_val(node, &raw);
        return raw;
    }
    if (isType(node, PLIST_REAL)) {
        double real = 0;
        plist_get_real_val(node, &real);
        std::uint64_t out = 0;
        if (bytes::truncatedUnsigned(real, out)) return out;
    }
    return std::nullopt;
}

// An array whose every element has the type; else none.
bool isArrayOf(plist_t node, plist_type type) {
    if (!isType(node, PLIST_ARRAY)) return false;
    const uint32_t count = plist_array_get_size(node);
    for (uint32_t i = 0; i < count; ++i) {
        if (!isType(plist_array_get_item(node, i), type)) return false;
    }
    return true;
}

support::Result<OwnedPlist, Error> topLevel(std::string_view output) {
    if (output.size() > std::numeric_limits<uint32_t>::max()) {
        return support::unexpected(Error{PropertyListError{std::string(unreadableText)}});
    }
    OwnedPlist owned(platform::parsePlistBytes(output).release());
    plist_t root = owned.get();
    if (root == nullptr) return support::unexpected(Error{PropertyListError{std::string(unreadableText)}});
    if (!isType(root, PLIST_DICT)) return support::unexpected(Error{ParseError{"top level"}});
    return owned;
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
    plist_t dictionary = root->get();
    auto device = stringValue(item(dictionary, "DeviceIdentifier"));
    if (!device) return support::unexpected(Error{ParseError{"DeviceIdentifier"}});
    Info out;
    out.deviceIdentifier = std::move(*device);
    out.containerReference = stringValue(item(dictionary, "APFSContainerReference"));
    out.isSnapshot = boolValue(item(dictionary, "APFSSnapshot")).value_or(false);
    return out;
}

std::optional<APFSVolume> volume(plist_t dictionary) {
    if (!isType(dictionary, PLIST_DICT)) return std::nullopt;
    auto device = stringValue(item(dictionary, "DeviceIdentifier"));
    if (!device) return std::nullopt;
    APFSVolume out;
    out.deviceIdentifier = *device;
    out.name = stringValue(item(dictionary, "Name")).value_or(*device);
    plist_t roles = item(dictionary, "Roles");
    if (isArrayOf(roles, PLIST_STRING)) {
        // A role that cannot be read whole (it holds a NUL) counts as a role of the wrong type.
        std::vector<APFSVolume::Role> read;
        const uint32_t count = plist_array_get_size(roles);
        for (uint32_t i = 0; i < count; ++i) {
            auto role = stringValue(plist_array_get_item(roles, i));
            if (!role) {
                read.clear();
                break;
            }
            read.push_back(APFSVolume::Role{std::move(*role)});
        }
        out.roles = std::move(read);
    }
    out.capacityInUse = signedValue(item(dictionary, "CapacityInUse")).value_or(0);
    return out;
}

std::optional<APFSContainer> container(plist_t dictionary) {
    if (!isType(dictionary, PLIST_DICT)) return std::nullopt;
    auto reference = stringValue(item(dictionary, "ContainerReference"));
    if (!reference) return std::nullopt;
    APFSContainer out;
    out.reference = std::move(*reference);
    plist_t volumes = item(dictionary, "Volumes");
    if (isArrayOf(volumes, PLIST_DICT)) {
        const uint32_t count = plist_array_get_size(volumes);
        for (uint32_t i = 0; i < count; ++i) {
            if (auto v = volume(plist_array_get_item(volumes, i))) out.volumes.push_back(std::move(*v));
        }
    }
    out.capacity = signedValue(item(dictionary, "CapacityCeiling")).value_or(0);
    out.free = signedValue(item(dictionary, "CapacityFree")).value_or(0);
    return out;
}

support::Result<std::vector<APFSContainer>, Error> containers(std::string_view output) {
    auto root = topLevel(output);
    if (!root) return support::unexpected(std::move(root).error());
    plist_t list = item(root->get(), "Containers");
    if (!isArrayOf(list, PLIST_DICT)) return support::unexpected(Error{ParseError{"Containers"}});
    std::vector<APFSContainer> out;
    const uint32_t count = plist_array_get_size(list);
    for (uint32_t i = 0; i < count; ++i) {
        if (auto c = container(plist_array_get_item(list, i))) out.push_back(std::move(*c));
    }
    return out;
}

support::Result<std::vector<LocalSnapshot>, Error> snapshots(std::string_view output) {
    auto root = topLevel(output);
    if (!root) return support::unexpected(std::move(root).error());
    plist_t list = item(root->get(), "Snapshots");
    if (!isArrayOf(list, PLIST_DICT)) return support::unexpected(Error{ParseError{"Snapshots"}});
    std::vector<LocalSnapshot> out;
    const uint32_t count = plist_array_get_size(list);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t entry = plist_array_get_item(list, i);
        auto name = stringValue(item(entry, "SnapshotName"));
        if (!name) continue;
        LocalSnapshot snapshot;
        snapshot.name = std::move(*name);
        snapshot.transactionID = unsignedValue(item(entry, "SnapshotXID"));
        snapshot.isPurgeable = boolValue(item(entry, "Purgeable"));
        out.push_back(std::move(snapshot));
    }
    return out;
}

}  // namespace space_accounting::DiskutilPlist
