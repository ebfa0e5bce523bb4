#pragma once
// Readers of the disk tool's property-list answers (XML or binary): the facts of the volume that
// holds a path ("info -plist"), the APFS containers with their volumes ("apfs list -plist") and the
// local snapshots of a volume ("apfs listSnapshots -plist"). Forgiving about single entries (an
// entry without its identifying key is dropped, a missing number is 0), strict about the shape of
// the answer (a dictionary at the top and the one key the answer is about).
//
// Numbers: a property-list integer is a 64-bit value, read as signed for sizes and as unsigned for
// transaction identifiers; a real is truncated toward zero and saturated to the field's range (a
// real that is not a number counts as a malformed number). Nothing out of range becomes undefined.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/plist/PropertyList.h"
#include "space-accounting/APFSModel.h"
#include "support/Result.h"

namespace space_accounting::DiskutilPlist {

/// What was missing or of the wrong type: "top level", "Containers", "Snapshots" or
/// "DeviceIdentifier". Its text is `ParseError(detail: "<detail>")`.
struct ParseError {
    std::string detail;

    std::string description() const;
    friend bool operator==(const ParseError&, const ParseError&) = default;
};

/// The property-list reader could not decode the bytes.
struct PropertyListError {
    std::string message;

    std::string description() const { return message; }
    friend bool operator==(const PropertyListError&, const PropertyListError&) = default;
};

using Error = std::variant<PropertyListError, ParseError>;

/// The text of either error.
std::string describe(const Error& error);

struct Info {
    std::string deviceIdentifier;
    std::optional<std::string> containerReference;
    bool isSnapshot = false;

    friend bool operator==(const Info&, const Info&) = default;
};

support::Result<Info, Error> info(std::string_view output);
support::Result<std::vector<APFSContainer>, Error> containers(std::string_view output);
support::Result<std::vector<LocalSnapshot>, Error> snapshots(std::string_view output);

/// The element readers of `containers` (each takes a dictionary value).
std::optional<APFSContainer> container(const platform::PlistValue& dictionary);
std::optional<APFSVolume> volume(const platform::PlistValue& dictionary);

}  // namespace space_accounting::DiskutilPlist
