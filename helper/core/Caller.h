#pragma once
// Who a connection acts for, and the rules for paths that arrive in requests.
//
// - Caller: a user taken from the socket's peer credentials, never from a message. Root is never a
//   caller; the home folder comes from the user database (getpwuid_r) and must be a clean absolute
//   path other than "/".
// - RequestPath: a path is valid when it is absolute, shorter than 1024 bytes, holds no NUL byte and
//   has no empty, "." or ".." component ("/" itself is valid). openParent() walks a valid path from
//   "/" one folder at a time without following links, each name matched byte for byte.
//
// None of these keeps state, logs or throws: a failure is none or false.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

namespace helper {

struct Caller {
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::string home;

    /// The caller for a user identifier, or none (root, no user, no usable home folder).
    static std::optional<Caller> make(std::uint32_t uid);
    friend bool operator==(const Caller&, const Caller&) = default;
};

namespace RequestPath {

bool isValid(std::string_view path);

struct Split {
    std::string parent;
    std::string name;
    friend bool operator==(const Split&, const Split&) = default;
};
/// The parent folder ("/" when nothing else is left) and the last component. Not validated.
Split split(std::string_view path);

struct OpenParent {
    platform::UniqueFd folder;
    std::string name;
};
/// The path's parent folder opened without following links, and the last name as the disk spells
/// it; none for an invalid path, "/", a link or non-folder above the last name, or a missing name.
std::optional<OpenParent> openParent(std::string_view path);

/// Whether the open folder holds an entry named exactly `name` (same bytes).
bool entryExists(int folder, std::string_view name);

}  // namespace RequestPath
}  // namespace helper
