#pragma once
// Device numbers in the kernel's 32-bit encoding (minor low byte, major, minor high bits), the
// form that stored scan metadata keeps, and back.

#include <sys/types.h>

#include <cstdint>

namespace platform {

std::int32_t deviceNumber32(unsigned major, unsigned minor) noexcept;
std::int32_t deviceNumber32(dev_t device) noexcept;

/// The device number of an encoded one.
dev_t decodedDevice(std::int32_t encoded) noexcept;

}  // namespace platform
