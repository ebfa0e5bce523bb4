/*
 * Packs a device's major and minor numbers into 32 bits and unpacks them again.
 */
#include "platform/files/DeviceNumbers.h"

#include <sys/sysmacros.h>

namespace platform {

std::int32_t deviceNumber32(unsigned major, unsigned minor) noexcept {
    // Major 259, minor 300 (0x12c) gives 0x10300 | 0x2c | 0x100000 = 0x11032c; the round trip
    // needs majors below 4096.
    std::uint32_t v = (minor & 0xffu) | (major << 8) | ((minor & ~0xffu) << 12);
    return static_cast<std::int32_t>(v);
}

std::int32_t deviceNumber32(dev_t device) noexcept {
    return deviceNumber32(::major(device), ::minor(device));
}

dev_t decodedDevice(std::int32_t encoded) noexcept {
    const auto value = static_cast<std::uint32_t>(encoded);
    const std::uint32_t major = (value & 0xfff00u) >> 8;
    const std::uint32_t minor = (value & 0xffu) | ((value >> 12) & 0xfff00u);
    return makedev(major, minor);
}

}  // namespace platform
