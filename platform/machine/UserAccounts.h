#pragma once
// The user database: an account's names, group and home folder by its user id.

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

struct UserAccount {
    uid_t uid = 0;
    gid_t gid = 0;                    ///< the account's primary group
    std::string name;                 ///< the account name
    std::string fullName;             ///< the GECOS field, whole (empty when none)
    std::optional<std::string> home;  ///< the home folder as the database writes it
};

/// The account of `uid` (getpwuid_r); none when the database has none or cannot be read.
std::optional<UserAccount> userAccount(uid_t uid);

/// The real user of this process (getuid).
uid_t realUser() noexcept;

}  // namespace platform
