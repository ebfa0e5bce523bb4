#pragma once
// An APFS container, its volumes (with their roles) and the local snapshots of a volume, as the
// disk tool lists them. Plain values with equality, hashing and JSON forms (field names as keys).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Date.h"
#include "support/Fields.h"
#include "support/Json.h"

namespace space_accounting {

struct APFSVolume {
    /// A volume's APFS role: any string, compared exactly (case-sensitive).
    struct Role {
        std::string value;

        static const Role system;
        static const Role data;
        static const Role vm;
        static const Role preboot;
        static const Role recovery;
        static const Role update;

        friend bool operator==(const Role&, const Role&) = default;
    };

    std::string deviceIdentifier;
    std::string name;  ///< the device identifier when the tool gave no name
    std::vector<Role> roles;
    std::int64_t capacityInUse = 0;

    /// Whether one of the roles is exactly `role`.
    bool hasRole(std::string_view role) const;

    friend bool operator==(const APFSVolume&, const APFSVolume&) = default;
};

inline const APFSVolume::Role APFSVolume::Role::system{"System"};
inline const APFSVolume::Role APFSVolume::Role::data{"Data"};
inline const APFSVolume::Role APFSVolume::Role::vm{"VM"};
inline const APFSVolume::Role APFSVolume::Role::preboot{"Preboot"};
inline const APFSVolume::Role APFSVolume::Role::recovery{"Recovery"};
inline const APFSVolume::Role APFSVolume::Role::update{"Update"};

struct APFSContainer {
    std::string reference;
    std::int64_t capacity = 0;
    std::int64_t free = 0;
    std::vector<APFSVolume> volumes;

    /// capacity − free (saturating).
    std::int64_t used() const;
    /// The first volume, in listed order, one of whose roles is exactly `role`.
    std::optional<APFSVolume> firstVolume(std::string_view role) const;

    friend bool operator==(const APFSContainer&, const APFSContainer&) = default;
};

struct LocalSnapshot {
    std::string name;
    std::optional<std::uint64_t> transactionID;
    std::optional<bool> isPurgeable;

    /// The name begins with "com.apple.TimeMachine.".
    bool isTimeMachine() const;
    /// A Time Machine snapshot's date, read from the 17 characters after the prefix in the form
    /// "yyyy-MM-dd-HHmmss" in the system's current time zone; none for any other name.
    std::optional<support::Date> date() const;

    friend bool operator==(const LocalSnapshot&, const LocalSnapshot&) = default;
};

void to_json(support::json::Json& json, const APFSVolume::Role& value);
void from_json(const support::json::Json& json, APFSVolume::Role& value);

}  // namespace space_accounting

template <>
struct std::hash<space_accounting::APFSVolume::Role> {
    std::size_t operator()(const space_accounting::APFSVolume::Role& v) const noexcept {
        return std::hash<std::string>{}(v.value);
    }
};

PARDLE_FIELDS(space_accounting::APFSVolume, deviceIdentifier, name, roles, capacityInUse);
PARDLE_FIELDS(space_accounting::APFSContainer, reference, capacity, free, volumes);
PARDLE_FIELDS(space_accounting::LocalSnapshot, name, transactionID, isPurgeable);
