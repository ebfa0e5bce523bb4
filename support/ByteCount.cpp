#include "support/ByteCount.h"

#include <fmt/format.h>

namespace support {

std::string formatFileByteCount(std::uint64_t bytes) {
    return ByteCountFormat{}.format(bytes);
}

std::string ByteCountFormat::format(std::uint64_t bytes) const {
    if (bytes == 0) return zero == Zero::spelledOut ? "Zero KB" : "0 bytes";
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return fmt::format("{} bytes", bytes);
    static constexpr const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000;
    int unit = 0;
    while (value >= 999.5 && unit < 5) {
        value /= 1000;
        ++unit;
    }
    const int decimals = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
    std::string text = fmt::format("{:.{}f}", value, decimals);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text + " " + units[unit];
}

}  // namespace support
