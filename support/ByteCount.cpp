/*
 * Turns a byte count into display text: zero and counts below 1000 take their own wording, and
 * larger ones are scaled by thousands, rounded and given a unit. The translated words come from a
 * per-thread cache that is refilled when the translations' generation changes.
 */
#include "support/ByteCount.h"

#include <fmt/format.h>

#include "support/Translation.h"

namespace support {

std::string formatFileByteCount(std::uint64_t bytes) {
    return ByteCountFormat{}.format(bytes);
}

namespace {

// The words of the format in the user's language, made once per thread and catalog.
struct Words {
    // The largest value serves as "never filled", so a thread's first call loads the words.
    std::uint64_t generation = ~std::uint64_t{0};
    bool fromCatalog = false;
    std::string zeroSpelledOut, units[6];
};

const Words& words() {
    thread_local Words made;
    if (const auto now = translationsGeneration(); made.generation != now) {
        // The number was read before the texts, so a catalog change during the fill triggers
        // another on the next call.
        made.generation = now;
        made.fromCatalog = translationsInstalled();
        made.zeroSpelledOut = trText("ByteCount", "Zero KB");
        static constexpr const char* units[] = {PARDLE_TR_NOOP("ByteCount", "KB"), PARDLE_TR_NOOP("ByteCount", "MB"),
                                                PARDLE_TR_NOOP("ByteCount", "GB"), PARDLE_TR_NOOP("ByteCount", "TB"),
                                                PARDLE_TR_NOOP("ByteCount", "PB"), PARDLE_TR_NOOP("ByteCount", "EB")};
        for (int unit = 0; unit < 6; ++unit) made.units[unit] = translated("ByteCount", units[unit]);
    }
    return made;
}

}  // namespace

std::string ByteCountFormat::format(std::uint64_t bytes) const {
    if (bytes == 0 && zero == Zero::spelledOut) return words().zeroSpelledOut;
    if (bytes < 1000) {
        if (!words().fromCatalog) return bytes == 1 ? "1 byte" : fmt::format("{} bytes", bytes);
        return trFormat("ByteCount", "{0, plural, one {# byte} other {# bytes}}")(bytes);
    }
    double value = static_cast<double>(bytes) / 1000;
    int unit = 0;
    // The limit is 999.5 because 999500 bytes would round to "1000 KB"; it becomes 0.9995 and
    // prints as "1 MB".
    while (value >= 999.5 && unit < 5) {
        value /= 1000;
        ++unit;
    }
    const int decimals = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
    std::string text = fmt::format("{:.{}f}", value, decimals);
    // Without a point the zeros are significant: "500" must not shrink to "5".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text + " " + words().units[unit];
}

}  // namespace support
