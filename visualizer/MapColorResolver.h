#pragma once
// Colours of the disk map: the palette that maps colour keys to colours, and the resolver that
// turns a key, the kind of cell and the parity of its depth into a fill tinted towards the
// background, an edge line and black or white text, cached per resolver.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

namespace visualizer {

/// An sRGB colour with components in 0 ... 1.
struct Rgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    /// This colour moved `fraction` of the way to `other`, per component (alpha included).
    Rgba blended(double fraction, const Rgba& other) const;
    Rgba withAlpha(double a) const { return Rgba{red, green, blue, a}; }
    friend bool operator==(const Rgba&, const Rgba&) = default;

    static constexpr Rgba black() { return Rgba{0, 0, 0, 1}; }
    static constexpr Rgba white() { return Rgba{1, 1, 1, 1}; }
    /// The system's neutral gray, used for keys without a colour and for smaller-items cells.
    static constexpr Rgba systemGray() { return Rgba{142.0 / 255, 142.0 / 255, 147.0 / 255, 1}; }
};

/// The appearance the colours are resolved for.
struct MapAppearance {
    bool isDark = false;
    Rgba background = Rgba::white();  ///< the view's background
    Rgba systemGray = Rgba::systemGray();
    bool increaseContrast = false;
    friend bool operator==(const MapAppearance&, const MapAppearance&) = default;
};

struct MapPalette {
    std::unordered_map<std::uint8_t, Rgba> colors;
    Rgba neutral = Rgba::systemGray();

    /// The colour of the key, else the neutral colour.
    Rgba color(std::uint8_t key) const;
};

class MapColorResolver {
public:
    enum class Variant : std::uint8_t { openFolder, closedFolder, file, smallerItems };

    struct Resolved {
        Rgba fill;
        Rgba edge;
        Rgba text;
        Rgba secondaryText;
        friend bool operator==(const Resolved&, const Resolved&) = default;
    };

    explicit MapColorResolver(double fadeAmount = 0) : fade(fadeAmount) {}

    /// Uncached resolution.
    Resolved resolve(const MapAppearance& appearance, std::uint8_t key, Variant variant, bool isOddDepth,
                     const MapPalette& palette) const;
    /// Cached resolution for (key, variant, depth parity).
    const Resolved& resolved(const MapAppearance& appearance, const MapPalette& palette, std::uint8_t key,
                             Variant variant, std::int64_t depth);
    void clearCache();
    std::size_t cacheCount() const;

    static double relativeLuminance(const Rgba& color);

    double fade = 0;
    bool isVivid = false;

private:
    /// The resolutions of one key, by variant and depth parity; made when the key is first asked
    /// for (a map shows a few keys of the 256).
    using KeyCache = std::array<std::optional<Resolved>, 4 * 2>;
    std::array<std::unique_ptr<KeyCache>, 256> cache_{};
    std::size_t cached_ = 0;
};

}  // namespace visualizer
