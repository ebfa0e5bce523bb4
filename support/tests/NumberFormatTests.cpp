/*
 * Checks percentage and count formatting against whole expected strings, with the locale named in
 * each call.
 */
#include <gtest/gtest.h>

#include "support/NumberFormat.h"

namespace {

// Fractions are scaled by 100, so 0.005 with one digit reads 0.5%. The German text needs its comma
// and the no-break space U+00A0, not a plain space.
TEST(NumberFormat, Percentages) {
    const struct {
        double fraction;
        int digits;
        const char* locale;
        const char* text;
    } cases[] = {
        {0.25, 0, "en_US", "25%"},  {0.005, 1, "en_US", "0.5%"}, {0.0, 0, "en_US", "0%"},
        {0.01, 0, "en_US", "1%"},   {1.0, 0, "en_US", "100%"},   {0.125, 1, "de_DE", "12,5\u00A0%"},
        {-0.5, 0, "en_US", "-50%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(support::formatPercent(c.fraction, c.digits, c.locale), c.text) << c.fraction;
    }
}

TEST(NumberFormat, CountsInTheLocalesDigitsAndGrouping) {
    EXPECT_EQ(support::formatCount(12, "en_US"), "12");
    EXPECT_EQ(support::formatCount(1200, "en_US"), "1,200");
    EXPECT_EQ(support::formatCount(1234567, "de_DE"), "1.234.567");
}

}  // namespace
