/*
 * Sums interface byte counters, turns two sums into a rate, and finds and describes the interface
 * of the default route. `counters` walks the sysfs network folder and adds up what
 * `countsOnThisSystem` admits; `rate` works on two such results. Separately,
 * `primaryInterfaceName` takes a name from the kernel's route tables, and `interface` looks that
 * name up in sysfs. Names from the tables or the caller pass `isPlainName` before they are used in
 * a path.
 */
#include "system-monitor/NetworkReader.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "support/Json.h"
#include "support/Unicode.h"
#include "system-monitor/SystemFiles.h"

namespace system_monitor {

std::string_view toString(NetworkInterface::Kind kind) {
    switch (kind) {
        case NetworkInterface::Kind::wifi:
            return "wifi";
        case NetworkInterface::Kind::ethernet:
            return "ethernet";
        case NetworkInterface::Kind::other:
            return "other";
    }
    return "other";
}

namespace NetworkReader {

namespace {

// A name is appended to a folder path, so anything that would lead elsewhere is refused: the empty
// name, the two dot entries, a slash, and a NUL, which would cut the path short.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Eight digits fill 32 bits, so the length limit keeps the multiplication from overflowing. A "0x"
// prefix is not accepted; "0003" gives 3.
std::optional<unsigned> parseHex(std::string_view text) {
    if (text.empty() || text.size() > 8) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

// sysfs writes the flags with a "0x" prefix, which has to go before `parseHex` sees the text.
std::optional<unsigned> readFlags(const std::string& folder) {
    const auto line = files::readLine(folder + "/flags");
    if (!line) return std::nullopt;
    std::string_view text(*line);
    if (text.substr(0, 2) == "0x") text.remove_prefix(2);
    return parseHex(text);
}

// Gives nothing for an unreadable counter, so that the caller can tell it from a counter at 0.
std::optional<std::uint64_t> readCounter(const std::string& path) {
    const auto line = files::readLine(path);
    if (!line) return std::nullopt;
    return files::parseUnsignedSaturating(*line);
}

}  // namespace

bool countsByName(std::string_view name, unsigned flags) {
    return (flags & loopbackFlag) == 0 && name.substr(0, 2) == "en";
}

bool countsOnThisSystem(unsigned flags, bool hasDevice) {
    return (flags & loopbackFlag) == 0 && hasDevice;
}

std::optional<NetworkCounters> counters(std::string_view root) {
    const std::string base = files::rooted(root, "/sys/class/net");
    const auto names = files::listFolder(base);
    if (!names) return std::nullopt;
    NetworkCounters total;
    for (const auto& name : *names) {
        const std::string folder = base + "/" + name;
        const auto flags = readFlags(folder);
        if (!flags) continue;
        if (!countsOnThisSystem(*flags, files::exists(folder + "/device"))) continue;
        const auto received = readCounter(folder + "/statistics/rx_bytes");
        const auto sent = readCounter(folder + "/statistics/tx_bytes");
        // Both directions must be readable before either is added, so the two totals cover the
        // same interfaces. If an interface disappears between readings the sums can fall, which
        // `rate` reports as 0.
        if (!received || !sent) continue;
        total.received = files::saturatingAdd(total.received, *received);
        total.sent = files::saturatingAdd(total.sent, *sent);
    }
    return total;
}

std::optional<NetworkRate> rate(const NetworkCounters& previous, const NetworkCounters& current, double seconds) {
    // Written as a negation so that NaN is refused along with zero and negative times.
    if (!(seconds > 0)) return std::nullopt;
    // The order is checked first because the unsigned difference would wrap. From 1000 to 5000
    // bytes in 2 seconds gives 2000 per second.
    const auto perSecond = [&](std::uint64_t before, std::uint64_t after) {
        if (after < before) return 0.0;
        return static_cast<double>(after - before) / seconds;
    };
    return NetworkRate{perSecond(previous.received, current.received), perSecond(previous.sent, current.sent)};
}

namespace {
constexpr unsigned routeUp = 0x1;        // RTF_UP
constexpr unsigned routeReject = 0x200;  // RTF_REJECT

}  // namespace

// A default route has an all-zero destination and mask. In this table the flags are hexadecimal
// but the metric is decimal. Of two usable rows with metrics 100 and 600 the first wins; on a tie
// the earlier row stays.
std::optional<std::string> defaultRouteInterfaceIPv4(std::string_view routeTable) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    std::optional<std::string> best;
    std::uint64_t bestMetric = std::numeric_limits<std::uint64_t>::max();
    for (const auto line : files::lines(routeTable)) {
        const auto columns = files::fields(line);
        if (columns.size() < 8 || columns[0] == "Iface") continue;
        const auto flags = parseHex(columns[3]);
        const auto metric = files::parseUnsignedSaturating(columns[6]);
        if (columns[1] != "00000000" || columns[7] != "00000000" || !flags || !metric) continue;
        // A reject route matches traffic only to refuse it, so it cannot name the interface in
        // use.
        if ((*flags & routeUp) == 0 || (*flags & routeReject) != 0 || !isPlainName(columns[0])) continue;
        // Testing `best` as well lets a first row through even when its metric equals the starting
        // maximum.
        if (!best || *metric < bestMetric) {
            best = std::string(columns[0]);
            bestMetric = *metric;
        }
    }
    return best;
}

// Unlike the IPv4 table this one has no heading row, and its metric is hexadecimal: "00000400"
// means 1024. A default route here is the all-zero destination with prefix length 00.
std::optional<std::string> defaultRouteInterfaceIPv6(std::string_view routeTable) {
    // destination prefix source prefix next-hop metric refcnt use flags interface
    std::optional<std::string> best;
    std::uint64_t bestMetric = std::numeric_limits<std::uint64_t>::max();
    for (const auto line : files::lines(routeTable)) {
        const auto columns = files::fields(line);
        if (columns.size() < 10) continue;
        if (columns[0] != std::string_view("00000000000000000000000000000000") || columns[1] != "00") continue;
        const auto metric = parseHex(columns[5]);
        const auto flags = parseHex(columns[8]);
        const std::string_view name = columns[9];
        if (!metric || !flags || (*flags & routeUp) == 0 || (*flags & routeReject) != 0) continue;
        // The kernel can list default entries on the loopback interface in this table; they lead
        // nowhere outside.
        if (name == "lo" || !isPlainName(name)) continue;
        if (!best || *metric < bestMetric) {
            best = std::string(name);
            bestMetric = *metric;
        }
    }
    return best;
}

std::optional<std::string> primaryInterfaceName(std::string_view root) {
    if (const auto table = files::readText(files::rooted(root, "/proc/net/route"))) {
        // A table that can be read but holds no usable default route also leads on to IPv6.
        if (auto name = defaultRouteInterfaceIPv4(*table)) return name;
    }
    if (const auto table = files::readText(files::rooted(root, "/proc/net/ipv6_route"))) {
        if (auto name = defaultRouteInterfaceIPv6(*table)) return name;
    }
    return std::nullopt;
}

NetworkInterface interface(const std::string& bsdName, std::string_view root) {
    NetworkInterface result{bsdName, std::nullopt, NetworkInterface::Kind::other};
    if (!isPlainName(bsdName)) return result;
    const std::string folder = files::rooted(root, "/sys/class/net/") + bsdName;
    if (!files::exists(folder)) return result;
    // Wireless has to be tested first, because Wi-Fi interfaces usually report link type 1 as well
    // and would pass for ethernet.
    if (files::exists(folder + "/wireless") || files::exists(folder + "/phy80211")) {
        result.kind = NetworkInterface::Kind::wifi;
    } else if (files::readInteger(folder + "/type") == std::optional<std::int64_t>(1)) {
        result.kind = NetworkInterface::Kind::ethernet;
    }
    // An empty alias leaves the display name unset.
    if (auto alias = files::readLine(folder + "/ifalias"); alias && !alias->empty()) {
        result.displayName = support::repairedUTF8(*alias);
    }
    return result;
}

}  // namespace NetworkReader

void to_json(nlohmann::json& j, const NetworkInterface& value) {
    j = nlohmann::json::object();
    // The kernel treats interface names as bytes, and nlohmann's `dump` throws by default on
    // invalid UTF-8, hence the repair before the name is stored.
    j["bsdName"] = support::repairedUTF8(value.bsdName);
    support::json::putOptional(j, "displayName", value.displayName);
    j["kind"] = std::string(toString(value.kind));
}

}  // namespace system_monitor
