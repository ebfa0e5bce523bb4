/*
 * Fixes how dates, held as seconds since the start of 2001 in UTC, are turned into ISO 8601 text
 * and back. Tables cover each direction, with edge values and rejected texts, and a round trip
 * ties the two together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "support/Date.h"

namespace {

using support::Date;
using support::formatISO8601;
using support::parseISO8601;

TEST(SupportDate, FormatsUTCWithWholeSeconds) {
    struct Case {
        double sinceReferenceDate;
        const char* text;
    };
    const Case cases[] = {
        {0, "2001-01-01T00:00:00Z"},
        {0.999, "2001-01-01T00:00:00Z"},  // the fraction is dropped
        {-0.5, "2000-12-31T23:59:59Z"},   // rounding down, also before the reference date
        {-978307200, "1970-01-01T00:00:00Z"},
        {819108245, "2026-12-16T10:04:05Z"},
        {3124137599, "2099-12-31T23:59:59Z"},
        {1e300, "9999-12-31T23:59:59Z"},  // out of range: the nearest end, never undefined
        {-1e300, "0001-01-01T00:00:00Z"},
        {std::nan(""), "1970-01-01T00:00:00Z"},
    };
    // Fractions round down, not toward zero, so -0.5 falls in the last second of 2000. NaN has no
    // nearest end and gives the start of 1970.
    for (const auto& c : cases) EXPECT_EQ(formatISO8601(Date{c.sinceReferenceDate}), c.text) << c.sinceReferenceDate;
}

TEST(SupportDate, ParsesWhatItWritesAndCommonVariants) {
    struct Case {
        const char* text;
        std::optional<double> sinceReferenceDate;
    };
    // An offset is taken off the written time: 12:04:05+02:00 and 09:34:05-00:30 both mean
    // 10:04:05Z and share one value.
    const Case cases[] = {
        {"2026-12-16T10:04:05Z", 819108245},
        {"2026-12-16T12:04:05+02:00", 819108245},
        {"2026-12-16T09:34:05-00:30", 819108245},
        {"2026-12-16T10:04:05.250Z", 819108245.25},
        {"2024-02-29T00:00:00Z", 730857600},
        {"2026-12-16 10:04:05Z", std::nullopt},
        {"2026-12-16T10:04:05", std::nullopt},
        {"2026-12-16T10:04:05Zx", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-02-29T00:00:00Z", std::nullopt},  // not a leap year
        {"2026-04-31T00:00:00Z", std::nullopt},
        {"2026-12-16T24:00:00Z", std::nullopt},
        {"2026-12-16T10:04:05+24:00", std::nullopt},
        {"2026-12-16T10:04:05.Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parseISO8601(c.text);
        // Stopping on a mismatch here keeps the dereference of the expected value below valid.
        ASSERT_EQ(parsed.has_value(), c.sinceReferenceDate.has_value());
        if (parsed) {
            EXPECT_DOUBLE_EQ(parsed->sinceReferenceDate, *c.sinceReferenceDate);
        }
    }
}

TEST(SupportDate, RoundTripsWholeSeconds) {
    // Whole seconds only: formatting drops the fraction, so 0.5 would come back as 0.
    for (double seconds : {-978307200.0, -1.0, 0.0, 59.0, 819108245.0, 3124137599.0}) {
        auto text = formatISO8601(Date{seconds});
        auto back = parseISO8601(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, Date{seconds}) << text;
    }
    // 978307200 is the number of seconds from the start of 1970 to the start of 2001.
    EXPECT_EQ(Date::fromUnix(978307200).sinceReferenceDate, 0);
    EXPECT_EQ(Date{10}.adding(5).secondsSince(Date{3}), 12);
}

}  // namespace
