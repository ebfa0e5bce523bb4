/*
 * Turns one-byte colour keys into words and colours. Static tables hold the standard colours of
 * each colouring; palette() copies one and lays the colour-blind entries over it, and
 * emphasisPalette() and legend() build on that result. Colours stay symbolic until
 * SymbolicPalette::resolved() converts them to RGBA for one appearance. The keys are raw enum
 * values or, for growth, plain class numbers, so the enum order, the titles and the tables have to
 * change together.
 */
#include "app/core/MapColors.h"

#include <algorithm>

#include "support/Translation.h"

namespace app {

// These strings are also what mapPaletteStyleFromString() matches against, so renaming one makes a
// value stored under the old text read back as standard.
std::string_view toString(MapPaletteStyle style) {
    switch (style) {
        case MapPaletteStyle::standard:
            return "standard";
        case MapPaletteStyle::highContrast:
            return "highContrast";
        case MapPaletteStyle::colorBlindSafe:
            return "colorBlindSafe";
    }
    // Reached only by a value outside the enumerators, since every enumerator returns inside the
    // switch; the title functions below end the same way.
    return "standard";
}

std::string title(MapPaletteStyle style) {
    switch (style) {
        case MapPaletteStyle::standard:
            return support::trText("Core", "Standard");
        case MapPaletteStyle::highContrast:
            return support::trText("Core", "High Contrast");
        case MapPaletteStyle::colorBlindSafe:
            return support::trText("Core", "Color-Blind Safe");
    }
    return support::trText("Core", "Standard");
}

// Reverses toString() by trying each style in allMapPaletteStyles, so a new style is readable only
// once it is in both. The comparison is exact: "highContrast" matches, "highcontrast" falls
// through to standard.
MapPaletteStyle mapPaletteStyleFromString(std::optional<std::string_view> text) {
    if (text)
        for (auto style : allMapPaletteStyles)
            if (toString(style) == *text) return style;
    return MapPaletteStyle::standard;
}

std::string title(FileKind kind) {
    switch (kind) {
        case FileKind::other:
            return support::trText("Core", "Other");
        case FileKind::video:
            return support::trText("Core", "Video");
        case FileKind::image:
            return support::trText("Core", "Images");
        case FileKind::audio:
            return support::trText("Core", "Audio");
        case FileKind::document:
            return support::trText("Core", "Documents");
        case FileKind::developer:
            return support::trText("Core", "Developer");
        case FileKind::archive:
            return support::trText("Core", "Archives and disk images");
        case FileKind::app:
            return support::trText("Core", "Apps");
        case FileKind::macOS:
            return support::trText("Core", "System");
    }
    return support::trText("Core", "Other");
}

std::string title(SafetyKey key) {
    switch (key) {
        case SafetyKey::unexplained:
            return support::trText("Core", "No rule");
        case SafetyKey::safe:
            return support::trText("Core", "Safe");
        case SafetyKey::caveat:
            return support::trText("Core", "Usually safe");
        case SafetyKey::review:
            return support::trText("Core", "Review first");
        case SafetyKey::managed:
            return support::trText("Core", "Managed by the system");
    }
    return support::trText("Core", "No rule");
}

std::string title(MapColoring coloring) {
    switch (coloring) {
        case MapColoring::kind:
            return support::trText("Core", "Kind");
        case MapColoring::category:
            return support::trText("Core", "Category");
        case MapColoring::safety:
            return support::trText("Core", "Safety");
        case MapColoring::growth:
            return support::trText("Core", "Growth");
    }
    return support::trText("Core", "Kind");
}

std::string help(MapColoring coloring) {
    switch (coloring) {
        case MapColoring::kind:
            return support::trText("Core",
                                   "Color items by what they are: videos, images, documents, developer files\u2026");
        case MapColoring::category:
            return support::trText("Core", "Color items by the part of your computer they belong to");
        case MapColoring::safety:
            return support::trText("Core", "Color items by whether they're safe to remove");
        case MapColoring::growth:
            return support::trText("Core", "Color folders by how much they grew since the scan before");
    }
    // Unlike title(), there is no default wording here: a value outside the enumerators gives an
    // empty text.
    return {};
}

// Growth classes have no enum, so this switch is where their numbers get a meaning.
// legendEntries() dereferences the result for 0 to 4 without a check, so those cases must keep
// returning a title.
std::optional<std::string> growthTitle(std::uint8_t key) {
    switch (key) {
        case 0:
            return support::trText("Core", "About the same");
        case 1:
            return support::trText("Core", "New since the scan before");
        case 2:
            return support::trText("Core", "Grew by 1 GB or more");
        case 3:
            return support::trText("Core", "Grew");
        case 4:
            return support::trText("Core", "Shrank");
        default:
            return std::nullopt;
    }
}

// Only the system and neutral kinds depend on the appearance; a fixed colour comes out the same in
// light and dark. The neutral kind leaves the switch and is computed at the end.
visualizer::Rgba MapColor::resolved(Appearance appearance) const {
    switch (kind) {
        case Kind::system: {
            const auto c = systemColor(system, appearance);
            return {c.red, c.green, c.blue, c.alpha};
        }
        case Kind::fixed:
            return {fixed.red, fixed.green, fixed.blue, fixed.alpha};
        case Kind::neutral:
            break;
    }
    const double white = appearance == Appearance::dark ? 0.42 : 0.8;
    return {white, white, white, 1};
}

// A linear search in which the first entry with the key wins. An absent key is no error: key 200
// in the kind palette gives the neutral colour.
MapColor SymbolicPalette::color(std::uint8_t key) const {
    for (const auto& [k, c] : colors)
        if (k == key) return c;
    return neutral;
}

visualizer::MapPalette SymbolicPalette::resolved(Appearance appearance) const {
    visualizer::MapPalette out;
    out.colors.reserve(colors.size());
    // Each entry is resolved for this one appearance, so the result has to be built again when the
    // appearance changes.
    for (const auto& [key, color] : colors) out.colors.emplace(key, color.resolved(appearance));
    out.neutral = neutral.resolved(appearance);
    return out;
}

namespace {

using S = SystemColor;
constexpr MapColor sys(S color) {
    return MapColor::named(color);
}
// Not the same as sys(S::gray): this one resolves to the two fixed grey levels in
// MapColor::resolved(), while the system grey is looked up through systemColor().
constexpr MapColor grey = MapColor::neutralGrey();

// The colour-blind-safe set.
constexpr MapColor orange = MapColor::sRGB(0.902, 0.624, 0);
constexpr MapColor skyBlue = MapColor::sRGB(0.337, 0.706, 0.914);
constexpr MapColor bluishGreen = MapColor::sRGB(0, 0.62, 0.451);
constexpr MapColor yellow = MapColor::sRGB(0.941, 0.894, 0.259);
constexpr MapColor blue = MapColor::sRGB(0, 0.447, 0.698);
constexpr MapColor vermillion = MapColor::sRGB(0.835, 0.369, 0);
constexpr MapColor reddishPurple = MapColor::sRGB(0.8, 0.475, 0.655);

using Entries = std::vector<std::pair<std::uint8_t, MapColor>>;

// The tables are built on the first call and live until the program ends, so the returned
// reference stays valid and callers may hold it. Each first number is the raw key: in the kind
// table 4 is FileKind::document, shown in indigo.
const SymbolicPalette& standardPalette(MapColoring coloring) {
    static const SymbolicPalette kind{{{0, grey},
                                       {1, sys(S::purple)},
                                       {2, sys(S::pink)},
                                       {3, sys(S::teal)},
                                       {4, sys(S::indigo)},
                                       {5, sys(S::cyan)},
                                       {6, sys(S::brown)},
                                       {7, sys(S::yellow)},
                                       {8, sys(S::gray)}},
                                      grey};
    static const SymbolicPalette category{{{0, grey},
                                           {1, sys(S::purple)},
                                           {2, sys(S::blue)},
                                           {3, sys(S::indigo)},
                                           {4, sys(S::pink)},
                                           {5, sys(S::teal)},
                                           {6, sys(S::cyan)},
                                           {7, sys(S::mint)},
                                           {8, sys(S::brown)},
                                           {9, sys(S::yellow)},
                                           {10, sys(S::gray)}},
                                          grey};
    // Keys follow SafetyKey: 1 safe is green, 2 caveat blue, 3 review orange, 4 managed the system
    // grey.
    static const SymbolicPalette safety{
        {{0, grey}, {1, sys(S::green)}, {2, sys(S::blue)}, {3, sys(S::orange)}, {4, sys(S::gray)}}, grey};
    // Keys are the classes that growthTitle() names, so 2, growth of 1 GB or more, is pink and 4,
    // shrunk, is teal.
    static const SymbolicPalette growth{
        {{0, grey}, {1, sys(S::purple)}, {2, sys(S::pink)}, {3, sys(S::yellow)}, {4, sys(S::teal)}}, grey};
    switch (coloring) {
        case MapColoring::kind:
            return kind;
        case MapColoring::category:
            return category;
        case MapColoring::safety:
            return safety;
        case MapColoring::growth:
            return growth;
    }
    return kind;
}

// Lists only the keys whose colour changes. The others keep their standard colour: 0 and 8 for
// kind, 0, 6, 7 and 10 for category, 0 and 4 for safety, and 0 for growth.
const Entries& colorBlindOverrides(MapColoring coloring) {
    static const Entries kind{{1, reddishPurple}, {2, vermillion}, {3, skyBlue}, {4, blue},
                              {5, bluishGreen},   {6, orange},     {7, yellow}};
    static const Entries category{{1, reddishPurple}, {2, blue},   {3, skyBlue}, {4, vermillion},
                                  {5, bluishGreen},   {8, orange}, {9, yellow}};
    static const Entries safety{{1, bluishGreen}, {2, skyBlue}, {3, orange}};
    static const Entries growth{{1, reddishPurple}, {2, vermillion}, {3, yellow}, {4, skyBlue}};
    switch (coloring) {
        case MapColoring::kind:
            return kind;
        case MapColoring::category:
            return category;
        case MapColoring::safety:
            return safety;
        case MapColoring::growth:
            return growth;
    }
    return kind;
}

}  // namespace

SymbolicPalette palette(MapColoring coloring, MapPaletteStyle style) {
    // A copy, because the overrides below are written into it and the shared static table must
    // stay as it is.
    SymbolicPalette result = standardPalette(coloring);
    if (style != MapPaletteStyle::colorBlindSafe) return result;
    for (const auto& [key, color] : colorBlindOverrides(coloring)) {
        // The init-capture gives the lambda an ordinary reference, as capturing a structured
        // binding directly is not accepted by every compiler.
        auto it = std::find_if(result.colors.begin(), result.colors.end(),
                               [&key = key](const auto& e) { return e.first == key; });
        // Replacing in place keeps the ascending key order. All override keys exist in the
        // standard tables; a new one without a standard entry would be appended at the end, out of
        // order unless it is the highest.
        if (it != result.colors.end())
            it->second = color;
        else
            result.colors.emplace_back(key, color);
    }
    return result;
}

// Reuses the safety palette of the same style, so marks and safety colouring agree. Keys 0 and 1
// get no entry and therefore read as neutral.
SymbolicPalette emphasisPalette(MapPaletteStyle style) {
    const auto safety = palette(MapColoring::safety, style);
    SymbolicPalette result;
    for (auto key : allSafetyKeys) {
        const auto raw = static_cast<std::uint8_t>(key);
        // Shifts the key by two: review has raw value 3, so its orange is stored under key 5.
        result.colors.emplace_back(static_cast<std::uint8_t>(raw + 2), safety.color(raw));
    }
    result.neutral = MapColor::neutralGrey();
    return result;
}

std::vector<MapLegendEntry> legendEntries(MapColoring coloring) {
    // Binding by reference is fine here, as the table is static; the lambda below reads each row's
    // colour from it.
    const auto& standard = standardPalette(coloring);
    std::vector<MapLegendEntry> entries;
    auto add = [&](std::uint8_t key, std::string text) {
        entries.push_back({key, std::move(text), standard.color(key)});
    };
    switch (coloring) {
        case MapColoring::kind:
            for (auto kind : allFileKinds) add(static_cast<std::uint8_t>(kind), title(kind));
            break;
        case MapColoring::category:
            for (auto category : allMapCategories) add(static_cast<std::uint8_t>(category), mapCategoryTitle(category));
            break;
        case MapColoring::safety:
            for (auto key : allSafetyKeys) add(static_cast<std::uint8_t>(key), title(key));
            break;
        case MapColoring::growth:
            // Stops at 4, the last class with a title; raising the bound without adding a case to
            // growthTitle() would dereference an empty optional.
            for (std::uint8_t key = 0; key < 5; ++key) add(key, *growthTitle(key));
            break;
    }
    return entries;
}

// Takes keys and titles from legendEntries() and replaces every colour by a lookup in the style's
// palette, so the rows match what the map draws. In the colour-blind style the Documents row, key
// 4, changes from indigo to blue.
std::vector<MapLegendEntry> legend(MapColoring coloring, MapPaletteStyle style) {
    const auto colors = palette(coloring, style);
    auto entries = legendEntries(coloring);
    for (auto& entry : entries) entry.color = colors.color(entry.key);
    return entries;
}

}  // namespace app
