#pragma once
// Small helpers the readers share to read the kernel's text files under a root folder. The root is
// "/" on the machine itself; tests point it at a fixture copy of /proc and /sys.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemError.h"
#include "support/Result.h"
#include "support/Text.h"

namespace system_monitor::files {

/// root joined with an absolute path ("/proc/stat"); an empty root or "/" is the machine itself.
std::string rooted(std::string_view root, std::string_view path);

/// The whole file, or why it cannot be read. Reads at most `limit` bytes.
support::Result<std::string, platform::SystemError> readText(const std::string& path, std::size_t limit = 4 << 20);
/// The first line of the file without its line break and surrounding blanks.
support::Result<std::string, platform::SystemError> readLine(const std::string& path);
/// The file's first line read as a decimal integer (an optional sign, then digits).
std::optional<std::int64_t> readInteger(const std::string& path);
/// Names in a folder, without "." and "..", sorted byte-wise; nothing when it cannot be listed.
std::optional<std::vector<std::string>> listFolder(const std::string& path);
bool exists(const std::string& path);

/// Digits only; values beyond 64 bits saturate at the largest value (a kernel counter never
/// becomes undefined behaviour here). Nothing when the text is empty or holds anything else.
std::optional<std::uint64_t> parseUnsignedSaturating(std::string_view text);
/// An optional "+" or "-", then digits; nothing when out of range of 64 bits.
std::optional<std::int64_t> parseSigned(std::string_view text);
/// A plain decimal number ("12", "0.04", "-3.5"); nothing for anything else, including "inf", "nan", hex.
std::optional<double> parseDecimal(std::string_view text);

/// Splits at runs of blanks (space or tab).
std::vector<std::string_view> fields(std::string_view line);
/// Splits at "\n" (empty lines kept).
using support::lines;

/// Saturating arithmetic for counters.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) noexcept;
std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) noexcept;
/// A double as a signed 64-bit integer, truncated toward zero and clamped to the range; NaN gives 0.
std::int64_t clampToInt64(double value) noexcept;
/// A double as an unsigned 64-bit integer, truncated and clamped; NaN and negatives give 0.
std::uint64_t clampToUInt64(double value) noexcept;

/// The number of processors in a kernel list such as "0-3,8,10-11"; nothing when it does not read.
std::optional<std::int64_t> countProcessorList(std::string_view list);

}  // namespace system_monitor::files
