#pragma once
// The network reader: total bytes received and sent, rates between two readings, and the primary
// interface with its kind. Stateless: the previous counters and the described interface belong to
// the sampler.
//
// Which interfaces count: the design counts non-loopback interfaces whose names begin with "en"
// (`countsByName`, the rule of systems that name their hardware interfaces "en0", "en1"...). Linux
// names hardware interfaces "eth0", "enp3s0", "wlan0", "wlp2s0"..., so on Linux the counters sum
// the non-loopback interfaces that have a device behind them (/sys/class/net/<if>/device), which
// leaves out loopback, bridges, tunnels, veth pairs and other virtual interfaces
// (`countsOnThisSystem`).

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "support/Fields.h"

namespace system_monitor {

struct NetworkCounters {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    friend bool operator==(const NetworkCounters&, const NetworkCounters&) = default;
};

struct NetworkRate {
    double received = 0;
    double sent = 0;
    friend bool operator==(const NetworkRate&, const NetworkRate&) = default;
};

struct NetworkInterface {
    enum class Kind { wifi, ethernet, other };
    std::string bsdName;
    std::optional<std::string> displayName;
    Kind kind = Kind::other;
    friend bool operator==(const NetworkInterface&, const NetworkInterface&) = default;
};

std::string_view toString(NetworkInterface::Kind kind);

namespace NetworkReader {

inline constexpr unsigned loopbackFlag = 0x8;  // IFF_LOOPBACK

/// Non-loopback interfaces whose name begins with "en" (case-sensitive).
bool countsByName(std::string_view name, unsigned flags);
/// Non-loopback interfaces with a device behind them.
bool countsOnThisSystem(unsigned flags, bool hasDevice);

/// Sum of statistics/rx_bytes and tx_bytes over the counted interfaces of <root>/sys/class/net
/// (saturating); nothing when the folder cannot be listed. An interface whose counters do not read
/// is skipped.
std::optional<NetworkCounters> counters(std::string_view root = "/");

/// Bytes per second; nothing when seconds <= 0. A counter that went down gives 0 for its direction.
std::optional<NetworkRate> rate(const NetworkCounters& previous, const NetworkCounters& current, double seconds);

/// The interface of the default route: IPv4 (<root>/proc/net/route) first, then IPv6
/// (<root>/proc/net/ipv6_route); the route with the lowest metric wins.
std::optional<std::string> primaryInterfaceName(std::string_view root = "/");
std::optional<std::string> defaultRouteInterfaceIPv4(std::string_view routeTable);
std::optional<std::string> defaultRouteInterfaceIPv6(std::string_view routeTable);

/// The interface's description: wifi when it has a "wireless" folder, ethernet when its link type
/// is 1 (Ethernet), else other; its alias (ifalias) as display name when set. An interface the
/// system does not list (or a name that is not a plain file name) is (name, none, other).
NetworkInterface interface(const std::string& bsdName, std::string_view root = "/");

}  // namespace NetworkReader

void to_json(nlohmann::json& j, const NetworkInterface& value);
void from_json(const nlohmann::json& j, NetworkInterface& value);

}  // namespace system_monitor

PARDLE_FIELDS(system_monitor::NetworkRate, received, sent);
