#pragma once
// The names threads carry for debuggers, ps and crash reports.

#include <string>
#include <string_view>

namespace support {

/// The form of a thread's name that fits the kernel's 15 bytes: the name itself when it fits; else
/// its last dot-separated parts that fit ("Uninstaller.io.background" → "io.background"); else its
/// first 15 bytes, cut at a character boundary.
std::string shortThreadName(std::string_view name);

namespace detail {
/// Names the calling thread (its short form) for debuggers, ps and crash reports.
void nameCurrentThread(std::string_view name);
}  // namespace detail

}  // namespace support
