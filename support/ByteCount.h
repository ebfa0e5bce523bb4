#pragma once
// Byte counts as text, in the file style: decimal units (1 KB = 1000 bytes).
//
//   formatFileByteCount(0) == "Zero KB"      formatFileByteCount(1) == "1 byte"
//   formatFileByteCount(999) == "999 bytes"  formatFileByteCount(1500) == "2 KB"
//   formatFileByteCount(1500000) == "1.5 MB" formatFileByteCount(1250000000) == "1.25 GB"
//   ByteCountFormat{.zero = ByteCountFormat::Zero::digits}.format(0) == "0 bytes"

#include <cstdint>
#include <string>

namespace support {

/// The one byte-count format: bytes below 1000 as a count of bytes; above, KB with no decimals, MB
/// with one, larger units with two, trailing zeros of the fraction dropped.
struct ByteCountFormat {
    enum class Zero {
        spelledOut,  // "Zero KB"
        digits,      // "0 bytes"
    };
    Zero zero = Zero::spelledOut;

    std::string format(std::uint64_t bytes) const;
};

/// The file style with zero spelled out.
std::string formatFileByteCount(std::uint64_t bytes);

}  // namespace support
