/*
 * Looks up an account in the user database and copies it into a value that owns its strings.
 */
#include "platform/machine/UserAccounts.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

std::optional<UserAccount> userAccount(uid_t uid) {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may return -1 for no fixed limit, so 16384 bytes is the least.
    std::vector<char> buffer(static_cast<std::size_t>(suggested > 16384 ? suggested : 16384), '\0');
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        // Doubles the buffer while the entry doesn't fit, up to 1 MiB; after that the lookup gives
        // none.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // An unknown user is no error: the call returns 0 and leaves found null.
        if (error != 0 || found == nullptr) return std::nullopt;
        UserAccount account;
        account.uid = entry.pw_uid;
        account.gid = entry.pw_gid;
        // The entry's pointers lead into buffer, which ends with this call, hence the copies.
        if (entry.pw_name) account.name = entry.pw_name;
        if (entry.pw_gecos) account.fullName = entry.pw_gecos;
        if (entry.pw_dir) account.home = std::string(entry.pw_dir);
        return account;
    }
}

uid_t realUser() noexcept {
    return ::getuid();
}

}  // namespace platform
