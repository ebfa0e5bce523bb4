/*
 * Pins the colours that MapColorResolver derives from a palette key, a variant, a parity and an
 * appearance: fill, text, edge and secondary text. Expected fills are built here with
 * Rgba::blended, so the tests fix the fractions and the order of blends rather than the blending
 * arithmetic. resolve() takes the palette on each call, while resolved() goes through a cache that
 * keeps its entries until clearCache().
 */
#include <gtest/gtest.h>

#include <cmath>

#include "visualizer/MapColorResolver.h"

namespace visualizer {
namespace {

using Variant = MapColorResolver::Variant;

const Rgba red{1, 0, 0, 1};
const Rgba lightBackground{1, 1, 1, 1};
const Rgba darkBackground{0.12, 0.12, 0.12, 1};

MapAppearance light() {
    return MapAppearance{false, lightBackground, Rgba::systemGray(), false};
}
MapAppearance dark() {
    return MapAppearance{true, darkBackground, Rgba::systemGray(), false};
}

// Key 0 gets blue on purpose: a fill that wrongly used this entry instead of the neutral colour
// would then show up in the comparison.
MapPalette redPalette() {
    MapPalette p;
    p.colors[1] = red;
    p.colors[0] = Rgba{0, 0, 1, 1};
    return p;
}

// Compares channel by channel with a tolerance of 1e-12, so rounding in the blends does not matter
// while a changed fraction does.
void expectColor(const Rgba& a, const Rgba& b, const std::string& what) {
    EXPECT_NEAR(a.red, b.red, 1e-12) << what;
    EXPECT_NEAR(a.green, b.green, 1e-12) << what;
    EXPECT_NEAR(a.blue, b.blue, 1e-12) << what;
    EXPECT_NEAR(a.alpha, b.alpha, 1e-12) << what;
}

TEST(ColorResolver, BlendFractionsByVariantDepthAppearanceAndVividness) {
    struct Case {
        const char* what;
        bool isDark;
        Variant variant;
        bool odd;
        bool vivid;
        double fraction;
    };
    // Vivid scales the closed folder fractions by 0.3: odd 0.30 becomes 0.09 and even 0.22 becomes
    // 0.066. An open folder keeps 0.90 with or without it, and its light value is the same for
    // both parities.
    const Case cases[] = {
        {"open folder light", false, Variant::openFolder, true, false, 0.90},
        {"open folder dark", true, Variant::openFolder, false, false, 0.86},
        {"open folder vivid", false, Variant::openFolder, false, true, 0.90},
        {"closed folder even", false, Variant::closedFolder, false, false, 0.22},
        {"closed folder odd", false, Variant::closedFolder, true, false, 0.30},
        {"closed folder odd vivid", false, Variant::closedFolder, true, true, 0.09},
        {"closed folder even vivid", false, Variant::closedFolder, false, true, 0.066},
        {"closed folder dark odd", true, Variant::closedFolder, true, false, 0.26},
        {"file light", false, Variant::file, false, false, 0.36},
        {"file dark odd", true, Variant::file, true, false, 0.38},
    };
    for (const Case& c : cases) {
        // A new resolver for each row keeps the vivid flag of one case from reaching the next.
        MapColorResolver resolver;
        resolver.isVivid = c.vivid;
        const MapAppearance appearance = c.isDark ? dark() : light();
        const auto resolved = resolver.resolve(appearance, 1, c.variant, c.odd, redPalette());
        expectColor(resolved.fill, red.blended(c.fraction, appearance.background), c.what);
    }
}

TEST(ColorResolver, SmallerItemsBlendTheSystemGrayAndKeyZeroUsesNeutral) {
    MapColorResolver resolver;
    const MapPalette palette = redPalette();
    // Key 1 is red in this palette, yet the expected fill starts from the system gray: for this
    // variant the key does not decide the colour.
    const auto smaller = resolver.resolve(light(), 1, Variant::smallerItems, false, palette);
    expectColor(smaller.fill, Rgba::systemGray().blended(0.70, lightBackground), "smaller items light");
    const auto smallerDark = resolver.resolve(dark(), 1, Variant::smallerItems, false, palette);
    expectColor(smallerDark.fill, Rgba::systemGray().blended(0.62, darkBackground), "smaller items dark");
    // Key 0 of a closed folder takes neutral even though the palette has an entry for 0.
    const auto zero = resolver.resolve(light(), 0, Variant::closedFolder, false, palette);
    expectColor(zero.fill, palette.neutral.blended(0.22, lightBackground), "key 0");
    expectColor(palette.color(0), Rgba{0, 0, 1, 1}, "legend colour of key 0");
    expectColor(palette.color(77), palette.neutral, "missing key");
}

TEST(ColorResolver, FadeBlendsTheTintedColourAgainAndPicksTextForTheFadedFill) {
    // The constructor argument is a second fraction towards the background, applied after the
    // variant's own blend. The order shows in the expected value below, which blends with 0.36
    // first and 0.72 second.
    MapColorResolver dim(0.72);
    const MapPalette palette{{{1, Rgba{0, 0, 0, 1}}}, Rgba::systemGray()};
    const auto resolved = dim.resolve(light(), 1, Variant::file, false, palette);
    const Rgba tinted = Rgba{0, 0, 0, 1}.blended(0.36, lightBackground);
    expectColor(resolved.fill, tinted.blended(0.72, lightBackground), "faded");
    EXPECT_EQ(resolved.text, Rgba::black());  // the faded fill is light
    MapColorResolver plain;
    // Black mixed with the 0.12 gray background stays dark at any fraction, so white text is right
    // here without depending on the file fraction.
    EXPECT_EQ(plain.resolve(dark(), 1, Variant::file, false, palette).text, Rgba::white());
}

TEST(ColorResolver, TextTurnsAtTheLuminanceWhereBothContrastsMeet) {
    // Contrast with white is 1.05 / (L + 0.05) and with black (L + 0.05) / 0.05. They are equal
    // when (L + 0.05) squared is 0.0525, so L is 0.2291 - 0.05.
    const double turning = std::sqrt(1.05 * 0.05) - 0.05;  // about 0.1791
    EXPECT_NEAR(turning, 0.1791, 1e-4);
    // Grays just above and below the turning point; the background is the gray itself, so the
    // fill equals it whatever the fraction.
    auto grayOfLuminance = [](double L) {
        // Inverse of the sRGB transfer for the upper branch.
        const double c = 1.055 * std::pow(L, 1 / 2.4) - 0.055;
        return Rgba{c, c, c, 1};
    };
    struct Case {
        double luminance;
        Rgba text;
    };
    for (const Case& k : {Case{turning + 0.002, Rgba::black()}, Case{turning - 0.002, Rgba::white()},
                          Case{1.0, Rgba::black()}, Case{0.0, Rgba::white()}}) {
        // Zero needs its own branch, because the inverse above would give -0.055 for it instead of
        // black.
        const Rgba gray = k.luminance > 0 ? grayOfLuminance(k.luminance) : Rgba{0, 0, 0, 1};
        EXPECT_NEAR(MapColorResolver::relativeLuminance(gray), k.luminance, 1e-9);
        const MapAppearance appearance{false, gray, gray, false};
        MapColorResolver resolver;
        const auto resolved = resolver.resolve(appearance, 1, Variant::file, false, MapPalette{{{1, gray}}, gray});
        EXPECT_EQ(resolved.text, k.text) << k.luminance;
    }
    // The linear branch of the transfer: a channel of 0.03928 is just divided by 12.92. Alpha 0.2
    // must not change the result.
    EXPECT_NEAR(MapColorResolver::relativeLuminance(Rgba{0.03928, 0.03928, 0.03928, 0.2}), 0.03928 / 12.92, 1e-12);
}

TEST(ColorResolver, EdgeAndSecondaryText) {
    MapColorResolver resolver;
    const auto l = resolver.resolve(light(), 1, Variant::file, false, redPalette());
    // The edge is derived from the finished fill, not from the palette colour, and moves towards
    // black on a light map and white on a dark one.
    expectColor(l.edge, l.fill.blended(0.14, Rgba::black()).withAlpha(0.9), "light edge");
    EXPECT_DOUBLE_EQ(l.secondaryText.alpha, 0.78);
    const auto d = resolver.resolve(dark(), 1, Variant::file, false, redPalette());
    expectColor(d.edge, d.fill.blended(0.14, Rgba::white()).withAlpha(0.9), "dark edge");
    MapAppearance contrast = light();
    contrast.increaseContrast = true;
    EXPECT_DOUBLE_EQ(resolver.resolve(contrast, 1, Variant::file, false, redPalette()).secondaryText.alpha, 1.0);
}

// The palette is not part of the cache key, so whoever changes it must call clearCache() or keep
// getting the old colours. Depths 2 and 4 share one entry, and depth 3 adds the second.
TEST(ColorResolver, CacheByKeyVariantAndParityUntilCleared) {
    MapColorResolver resolver;
    MapPalette palette = redPalette();
    const auto first = resolver.resolved(light(), palette, 1, Variant::file, 2);
    resolver.resolved(light(), palette, 1, Variant::file, 4);  // same parity: a hit
    EXPECT_EQ(resolver.cacheCount(), 1u);
    resolver.resolved(light(), palette, 1, Variant::file, 3);
    EXPECT_EQ(resolver.cacheCount(), 2u);
    palette.colors[1] = Rgba{0, 1, 0, 1};
    EXPECT_EQ(resolver.resolved(light(), palette, 1, Variant::file, 2), first);  // stale until cleared
    resolver.clearCache();
    EXPECT_NE(resolver.resolved(light(), palette, 1, Variant::file, 2), first);
}

}  // namespace
}  // namespace visualizer
