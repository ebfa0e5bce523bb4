#pragma once
// Whether a local server listens on this machine's loopback address: one TCP connection attempt to
// 127.0.0.1 at a port, closed again at once. Nothing is sent, and nothing leaves the machine.

#include <chrono>
#include <cstdint>

namespace platform {

/// Whether a connection to 127.0.0.1:`port` is accepted within `wait`.
bool loopbackPortAccepts(std::uint16_t port, std::chrono::milliseconds wait);

}  // namespace platform
