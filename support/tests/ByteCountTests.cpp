/*
 * Pins the wording of byte counts in decimal units. One table drives the file-style function and a
 * second test drives a format object that writes zero in digits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "support/ByteCount.h"

namespace {

TEST(ByteCount, FileStyleTexts) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {1'500'000, "1.5 MB"},
        {1'250'000'000, "1.25 GB"},
        {2'000'000'000'000, "2 TB"},
        {std::numeric_limits<std::uint64_t>::max(), "18.45 EB"},
    };
    // Rounding comes before the choice of unit: 999'499 stays "999 KB", while 999'500 would round
    // to 1000 KB and so reads "1 MB".
    for (const auto& c : cases) EXPECT_EQ(support::formatFileByteCount(c.bytes), c.text) << c.bytes;
}

}  // namespace

TEST(ByteCount, ZeroInDigits) {
    const support::ByteCountFormat digits{.zero = support::ByteCountFormat::Zero::digits};
    EXPECT_EQ(digits.format(0), "0 bytes");
    EXPECT_EQ(digits.format(1), "1 byte");
    EXPECT_EQ(digits.format(1'500'000), "1.5 MB");
    EXPECT_EQ(digits.format(9'223'372'036'854'775'807ULL), "9.22 EB");
}
