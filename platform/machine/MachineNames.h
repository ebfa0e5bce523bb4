#pragma once
// The names by which this computer and its user are known: what a report must not carry.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct MachineNames {
    /// The computer's name: PRETTY_HOSTNAME of /etc/machine-info, else the host name.
    std::optional<std::string> computerName;
    /// The host name up to its first dot.
    std::optional<std::string> localHostName;
    /// The user's full name: the account's GECOS field up to its first comma.
    std::optional<std::string> fullUserName;
    /// The account name.
    std::optional<std::string> userName;

    /// The names of this computer and of the user running the process (empty texts read as none).
    static MachineNames current();
    /// The same from given sources: the text of a machine-info file, a host name and a password
    /// entry's GECOS field and account name.
    static MachineNames from(std::optional<std::string_view> machineInfo, std::optional<std::string_view> hostName,
                             std::optional<std::string_view> gecos, std::optional<std::string_view> account);

    /// The value of PRETTY_HOSTNAME in a machine-info text (shell-style assignments, values in
    /// double or single quotes or bare, backslash escapes); none when absent or empty.
    static std::optional<std::string> prettyHostname(std::string_view machineInfo);

    friend bool operator==(const MachineNames&, const MachineNames&) = default;
};

}  // namespace platform
