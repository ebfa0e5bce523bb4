#pragma once
// What turns the map's colour keys into colours and words: the palette styles, the file kinds and
// safety keys, the palettes of the four colourings, the emphasis palette of highlight marks and
// the legend rows. Colours are symbolic (a named system colour, the neutral grey or a fixed sRGB
// colour) and are resolved for the light or dark appearance when handed to the map.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/Labels.h"
#include "app/core/ModelTypes.h"
#include "visualizer/MapColorResolver.h"

namespace app {

/// The palette styles the user chooses from; stored under "mapPaletteStyle" as the raw value.
enum class MapPaletteStyle { standard, highContrast, colorBlindSafe };
inline constexpr MapPaletteStyle allMapPaletteStyles[] = {MapPaletteStyle::standard, MapPaletteStyle::highContrast,
                                                          MapPaletteStyle::colorBlindSafe};
std::string_view toString(MapPaletteStyle style);
std::string title(MapPaletteStyle style);
/// The style of a stored raw value; a missing or unknown value reads as `standard`.
MapPaletteStyle mapPaletteStyleFromString(std::optional<std::string_view> text);

/// What a file is, for the kind colouring; raw values 0 to 8.
enum class FileKind : std::uint8_t { other, video, image, audio, document, developer, archive, app, macOS };
inline constexpr FileKind allFileKinds[] = {FileKind::other,   FileKind::video,    FileKind::image,
                                            FileKind::audio,   FileKind::document, FileKind::developer,
                                            FileKind::archive, FileKind::app,      FileKind::macOS};
/// None for 9 and above.
constexpr std::optional<FileKind> fileKindFromRaw(std::uint8_t raw) {
    if (raw > 8) return std::nullopt;
    return static_cast<FileKind>(raw);
}
std::string title(FileKind kind);

/// The safety key of a node: 0 without a covering item, else the item's rule safety plus one.
enum class SafetyKey : std::uint8_t { unexplained, safe, caveat, review, managed };
inline constexpr SafetyKey allSafetyKeys[] = {SafetyKey::unexplained, SafetyKey::safe, SafetyKey::caveat,
                                              SafetyKey::review, SafetyKey::managed};
/// None for 5 and above.
constexpr std::optional<SafetyKey> safetyKeyFromRaw(std::uint8_t raw) {
    if (raw > 4) return std::nullopt;
    return static_cast<SafetyKey>(raw);
}
std::string title(SafetyKey key);

std::string title(MapColoring coloring);
std::string help(MapColoring coloring);
/// The title of a growth class 0 to 4; none for other bytes.
std::optional<std::string> growthTitle(std::uint8_t key);

/// The appearance the map draws in, as the map decides it.
inline Appearance appearanceOf(const visualizer::MapAppearance& appearance) {
    return appearance.isDark ? Appearance::dark : Appearance::light;
}

/// A colour that may depend on the appearance.
struct MapColor {
    enum class Kind : std::uint8_t { system, neutral, fixed };
    Kind kind = Kind::neutral;
    SystemColor system = SystemColor::gray;
    RgbColor fixed;

    static constexpr MapColor named(SystemColor color) { return {Kind::system, color, {}}; }
    static constexpr MapColor neutralGrey() { return {Kind::neutral, SystemColor::gray, {}}; }
    static constexpr MapColor sRGB(double red, double green, double blue) {
        return {Kind::fixed, SystemColor::gray, RgbColor{red, green, blue, 1}};
    }
    /// The neutral grey is white 0.42 when dark and 0.8 otherwise.
    visualizer::Rgba resolved(Appearance appearance) const;
    friend bool operator==(const MapColor&, const MapColor&) = default;
};

/// A palette of symbolic colours: entries in ascending key order, and the colour of other keys.
struct SymbolicPalette {
    std::vector<std::pair<std::uint8_t, MapColor>> colors;
    MapColor neutral = MapColor::neutralGrey();

    /// The colour of the key, else the neutral colour.
    MapColor color(std::uint8_t key) const;
    /// The palette the map draws with in the appearance.
    visualizer::MapPalette resolved(Appearance appearance) const;
    friend bool operator==(const SymbolicPalette&, const SymbolicPalette&) = default;
};

/// One legend row.
struct MapLegendEntry {
    std::uint8_t key = 0;
    std::string title;
    MapColor color;
    friend bool operator==(const MapLegendEntry&, const MapLegendEntry&) = default;
};

/// The palette of the colouring in the style (`highContrast` draws with the standard colours).
SymbolicPalette palette(MapColoring coloring, MapPaletteStyle style);
/// The palette of highlight marks: keys 2 to 6 are the safety colours of safety keys 0 to 4.
SymbolicPalette emphasisPalette(MapPaletteStyle style);
/// One entry per key of the colouring, ascending, with the standard colours.
std::vector<MapLegendEntry> legendEntries(MapColoring coloring);
/// The legend entries recoloured with the style's palette.
std::vector<MapLegendEntry> legend(MapColoring coloring, MapPaletteStyle style);

}  // namespace app
