/*
 * Pins down the map's colour tables: which keys each colouring has, what colour a key gets in each
 * palette style, and how legends and emphasis colours derive from those tables. A palette is built
 * from a colouring and a style, looked up by a small integer key, and turned into concrete RGBA
 * values only once an appearance is supplied. The tests lean on that order, comparing palettes
 * with one another first and resolving them only where light and dark matter. No state is shared
 * between tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/core/MapColors.h"

namespace app {
namespace {

// Kept by hand, unlike allMapPaletteStyles, which is not defined here. The legend and help loops
// check just the colourings in this list, so one left out would go untested there without any
// failure.
constexpr MapColoring allColorings[] = {MapColoring::kind, MapColoring::category, MapColoring::safety,
                                        MapColoring::growth};

// A set drops both order and repeats, so comparing two results says only that the same keys occur.
// A key listed twice would vanish here; the separate size check against keyCount is what notices
// it.
std::set<std::uint8_t> keysOf(const SymbolicPalette& palette) {
    std::set<std::uint8_t> keys;
    for (const auto& [key, color] : palette.colors) keys.insert(key);
    return keys;
}

// For each colouring, overridden holds the keys whose colour-blind colour must differ from the
// standard one. The remaining keys must keep the standard colour, so both a missing override and
// an unexpected one fail.
TEST(MapColors, ColourBlindOverridesOnExactlyTheListedKeys) {
    struct Case {
        MapColoring coloring;
        std::size_t keyCount;
        std::set<std::uint8_t> overridden;
    };
    const std::vector<Case> cases = {
        {MapColoring::kind, 9, {1, 2, 3, 4, 5, 6, 7}},
        {MapColoring::category, 11, {1, 2, 3, 4, 5, 8, 9}},
        {MapColoring::safety, 5, {1, 2, 3}},
        {MapColoring::growth, 5, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        const auto standard = palette(c.coloring, MapPaletteStyle::standard);
        const auto high = palette(c.coloring, MapPaletteStyle::highContrast);
        const auto blind = palette(c.coloring, MapPaletteStyle::colorBlindSafe);
        // High contrast has no colours of its own in these palettes: the two must be equal as a
        // whole, not just share keys.
        EXPECT_EQ(high, standard) << toString(c.coloring);
        EXPECT_EQ(standard.colors.size(), c.keyCount);
        EXPECT_EQ(keysOf(blind), keysOf(standard));
        // Key 0 must come first and be neutral grey. As 0 is in no overridden set, the loop below
        // also holds it to grey in the colour-blind palette.
        EXPECT_EQ(standard.colors.front(), (std::pair<std::uint8_t, MapColor>{0, MapColor::neutralGrey()}));
        for (const auto& [key, color] : standard.colors) {
            const bool overridden = c.overridden.count(key) > 0;
            // The comparison works both ways. For the category colouring, key 8 is in the set, so
            // its two colours must differ; key 6 is not, so they must be the same.
            EXPECT_EQ(blind.color(key) != color, overridden) << toString(c.coloring) << " key " << int(key);
            if (overridden) {
                // An override has to be a fixed colour rather than a system one, so that it stays
                // the same in light and dark.
                EXPECT_EQ(blind.color(key).kind, MapColor::Kind::fixed);
            }
        }
        EXPECT_EQ(blind.neutral, MapColor::neutralGrey());
        // No table has a key 200, so this checks the fallback: an unknown key gives neutral grey
        // instead of failing.
        EXPECT_EQ(standard.color(200), MapColor::neutralGrey());
    }
}

TEST(MapColors, CategoryColoursAreTheCategoryTable) {
    const auto standard = palette(MapColoring::category, MapPaletteStyle::standard);
    // The enumerator's numeric value doubles as the palette key. Reordering the categories without
    // reordering the palette would therefore paint them in each other's colours, and this loop
    // would notice it in both appearances.
    for (auto appearance : {Appearance::light, Appearance::dark}) {
        const auto resolved = standard.resolved(appearance);
        for (auto category : allMapCategories) {
            const auto expected = mapCategoryColor(category, appearance);
            const auto got = resolved.color(static_cast<std::uint8_t>(category));
            EXPECT_EQ(got, (visualizer::Rgba{expected.red, expected.green, expected.blue, expected.alpha}))
                << mapCategoryTitle(category);
        }
    }
}

TEST(MapColors, NeutralGreyFollowsTheAppearance) {
    const auto grey = MapColor::neutralGrey();
    EXPECT_EQ(grey.resolved(Appearance::light), (visualizer::Rgba{0.8, 0.8, 0.8, 1}));
    EXPECT_EQ(grey.resolved(Appearance::dark), (visualizer::Rgba{0.42, 0.42, 0.42, 1}));
    visualizer::MapAppearance dark;
    dark.isDark = true;
    // Resolving a palette must also convert its neutral colour, not just the keyed entries. The
    // dark flag reaches it through appearanceOf.
    EXPECT_EQ(palette(MapColoring::kind, MapPaletteStyle::standard).resolved(appearanceOf(dark)).neutral,
              (visualizer::Rgba{0.42, 0.42, 0.42, 1}));
    // A default-constructed MapAppearance counts as light, so key 0 resolves to the 0.8 grey and
    // not to 0.42.
    EXPECT_EQ(palette(MapColoring::kind, MapPaletteStyle::standard).resolved(appearanceOf({})).color(0),
              (visualizer::Rgba{0.8, 0.8, 0.8, 1}));
    // A system colour differs between the appearances, a fixed one does not.
    const auto purple = MapColor::named(SystemColor::purple);
    EXPECT_NE(purple.resolved(Appearance::light), purple.resolved(Appearance::dark));
    const auto fixed = MapColor::sRGB(0, 0.62, 0.451);
    EXPECT_EQ(fixed.resolved(Appearance::light), fixed.resolved(Appearance::dark));
}

// The emphasis palette is the safety palette with its keys moved up by two: safety key 0 becomes 2
// and safety key 4 becomes 6. This must hold in each style.
TEST(MapColors, EmphasisPaletteHasKeysTwoToSix) {
    for (auto style : allMapPaletteStyles) {
        const auto emphasis = emphasisPalette(style);
        EXPECT_EQ(keysOf(emphasis), (std::set<std::uint8_t>{2, 3, 4, 5, 6}));
        const auto safety = palette(MapColoring::safety, style);
        for (std::uint8_t k = 0; k < 5; ++k) EXPECT_EQ(emphasis.color(k + 2), safety.color(k));
        EXPECT_EQ(emphasis.neutral, MapColor::neutralGrey());
    }
    // The loop above would still pass if both palettes changed together, so these lines fix actual
    // values. Key 3 is safety key 1, for instance, and key 6 is safety key 4, which keeps its
    // system grey because safety overrides only keys 1 to 3.
    const auto blind = emphasisPalette(MapPaletteStyle::colorBlindSafe);
    EXPECT_EQ(blind.color(3), MapColor::sRGB(0, 0.62, 0.451));
    EXPECT_EQ(blind.color(4), MapColor::sRGB(0.337, 0.706, 0.914));
    EXPECT_EQ(blind.color(5), MapColor::sRGB(0.902, 0.624, 0));
    EXPECT_EQ(blind.color(6), MapColor::named(SystemColor::gray));
    EXPECT_EQ(blind.color(2), MapColor::neutralGrey());
}

TEST(MapColors, LegendsListEveryKeyInOrder) {
    struct Case {
        MapColoring coloring;
        std::vector<std::string> titles;
    };
    // Category is left out because its titles are compared with mapCategoryTitle further down,
    // rather than spelled out a second time.
    const std::vector<Case> cases = {
        {MapColoring::kind,
         {"Other", "Video", "Images", "Audio", "Documents", "Developer", "Archives and disk images", "Apps", "System"}},
        {MapColoring::safety, {"No rule", "Safe", "Usually safe", "Review first", "Managed by the system"}},
        {MapColoring::growth,
         {"About the same", "New since the scan before", "Grew by 1 GB or more", "Grew", "Shrank"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> titles;
        for (const auto& entry : legendEntries(c.coloring)) titles.push_back(entry.title);
        EXPECT_EQ(titles, c.titles);
    }
    const auto categories = legendEntries(MapColoring::category);
    // This stops the test on a wrong count, as the loop below casts each index to a MapCategory
    // and a longer list would produce values outside the table.
    ASSERT_EQ(categories.size(), 11u);
    for (std::size_t i = 0; i < categories.size(); ++i) {
        EXPECT_EQ(categories[i].key, i);
        EXPECT_EQ(categories[i].title, mapCategoryTitle(static_cast<MapCategory>(i)));
    }
    for (auto coloring : allColorings) {
        for (auto style : allMapPaletteStyles) {
            const auto colors = palette(coloring, style);
            const auto rows = legend(coloring, style);
            const auto plain = legendEntries(coloring);
            // The loop indexes both lists by the same i, so a length mismatch has to end the test
            // before plain is read past its end.
            ASSERT_EQ(rows.size(), plain.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].key, plain[i].key);
                EXPECT_EQ(rows[i].title, plain[i].title);
                // The colour must come from the palette of the same colouring and style, looked up
                // by the row's own key. A legend that ignored the style would fail for the
                // colour-blind one.
                EXPECT_EQ(rows[i].color, colors.color(rows[i].key));
            }
        }
    }
}

TEST(MapColors, RawValuesAndTitles) {
    // Each conversion is tried on both sides of its upper limit: 8 is the last file kind and 9 the
    // first refused value, while 4 and 5 do the same for safety keys. Refusal is an empty
    // optional, not a default kind.
    EXPECT_EQ(fileKindFromRaw(8), FileKind::macOS);
    EXPECT_FALSE(fileKindFromRaw(9));
    EXPECT_FALSE(fileKindFromRaw(255));
    EXPECT_EQ(safetyKeyFromRaw(4), SafetyKey::managed);
    EXPECT_FALSE(safetyKeyFromRaw(5));
    EXPECT_FALSE(growthTitle(5));
    // Text that names no style, such as vivid, and a missing value both fall back to the standard
    // style, so a stored setting that is no longer recognised still gives a usable palette.
    const std::vector<std::pair<std::optional<std::string_view>, MapPaletteStyle>> styles = {
        {"standard", MapPaletteStyle::standard},
        {"highContrast", MapPaletteStyle::highContrast},
        {"colorBlindSafe", MapPaletteStyle::colorBlindSafe},
        {"vivid", MapPaletteStyle::standard},
        {"", MapPaletteStyle::standard},
        {std::nullopt, MapPaletteStyle::standard},
    };
    for (const auto& [text, style] : styles) EXPECT_EQ(mapPaletteStyleFromString(text), style);
    EXPECT_EQ(title(MapPaletteStyle::colorBlindSafe), "Color-Blind Safe");
    EXPECT_TRUE(help(MapColoring::kind).ends_with("\u2026"));
    // The search is for a case-sensitive substring, so a help text containing a longer word such
    // as "Machine" would fail as well.
    for (auto coloring : allColorings)
        for (auto word : {"Mac", "Finder"}) EXPECT_EQ(help(coloring).find(word), std::string_view::npos);
}

}  // namespace
}  // namespace app
