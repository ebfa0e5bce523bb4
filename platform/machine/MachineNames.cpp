/*
 * Gathers the names of the computer and its user and reduces them to plain values. current()
 * collects the raw sources from the system and from() applies the cuts and fallbacks, so the rules
 * can be tested without the machine. A source that is missing or empty leaves its name unset.
 */
#include "platform/machine/MachineNames.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/machine/UserAccounts.h"

namespace platform {
namespace {

std::optional<std::string> nonEmpty(std::optional<std::string_view> text) {
    if (!text || text->empty()) return std::nullopt;
    return std::string(*text);
}

// Walks the value once, with quote holding the open quote character or 0. Single quotes come first
// because a backslash is literal inside them; elsewhere it takes the next character as it is, so
// "a\"b" gives a"b. Outside quotes a # ends the value.
std::string unquoted(std::string_view value) {
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                out += c;
        } else if (c == '\\' && i + 1 < value.size()) {
            out += value[++i];
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else
                out += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '#') {
            break;
        } else {
            out += c;
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

std::optional<std::string> MachineNames::prettyHostname(std::string_view machineInfo) {
    std::optional<std::string> found;
    std::size_t start = 0;
    while (start <= machineInfo.size()) {
        auto end = machineInfo.find('\n', start);
        if (end == std::string_view::npos) end = machineInfo.size();
        std::string_view line = machineInfo.substr(start, end - start);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        constexpr std::string_view key = "PRETTY_HOSTNAME=";
        // A later assignment replaces an earlier one, even with an empty value, which then reads
        // as none.
        if (line.starts_with(key)) found = unquoted(line.substr(key.size()));
        // Moves past the newline; for a last line without one this exceeds the text's size and
        // ends the loop.
        start = end + 1;
    }
    if (!found || found->empty()) return std::nullopt;
    return found;
}

MachineNames MachineNames::from(std::optional<std::string_view> machineInfo, std::optional<std::string_view> hostName,
                                std::optional<std::string_view> gecos, std::optional<std::string_view> account) {
    MachineNames names;
    if (machineInfo) names.computerName = prettyHostname(*machineInfo);
    if (!names.computerName) names.computerName = nonEmpty(hostName);
    // The cut comes before the check for emptiness, so a host name that starts with a dot gives
    // none.
    if (hostName) names.localHostName = nonEmpty(hostName->substr(0, hostName->find('.')));
    if (gecos) names.fullUserName = nonEmpty(gecos->substr(0, gecos->find(',')));
    names.userName = nonEmpty(account);
    return names;
}

MachineNames MachineNames::current() {
    std::optional<std::string> machineInfo;
    if (std::ifstream in("/etc/machine-info"); in) {
        machineInfo = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::optional<std::string> hostName;
    // One byte is kept back from gethostname, so the zeroed buffer stays terminated even if the
    // name fills it.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) hostName = std::string(host);

    std::optional<std::string> gecos;
    std::optional<std::string> account;
    if (auto entry = userAccount(realUser())) {
        gecos = std::move(entry->fullName);
        account = std::move(entry->name);
    }
    // The views point into the locals above, which outlive the call; from() copies what it keeps.
    auto view = [](const std::optional<std::string>& s) -> std::optional<std::string_view> {
        if (!s) return std::nullopt;
        return std::string_view(*s);
    };
    return from(view(machineInfo), view(hostName), view(gecos), view(account));
}

}  // namespace platform
