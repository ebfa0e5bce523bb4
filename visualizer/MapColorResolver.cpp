/*
 * Mixes a key's palette colour with the view's background to get a cell's fill, then derives the
 * edge and text colours from that fill. resolve() reads the settings and keeps nothing; resolved()
 * stores its results by key, variant and depth parity. The appearance, the palette, fade and
 * isVivid are not part of that cache key, so after a change to one of them clearCache() has to run
 * before new colours show.
 */
#include "visualizer/MapColorResolver.h"

#include <cmath>

namespace visualizer {

Rgba Rgba::blended(double f, const Rgba& o) const {
    const double k = 1 - f;
    return Rgba{red * k + o.red * f, green * k + o.green * f, blue * k + o.blue * f, alpha * k + o.alpha * f};
}

Rgba MapPalette::color(std::uint8_t key) const {
    auto it = colors.find(key);
    return it == colors.end() ? neutral : it->second;
}

// The weights add up to 1, so white gives 1 and black 0; alpha is left out.
double MapColorResolver::relativeLuminance(const Rgba& c) {
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

MapColorResolver::Resolved MapColorResolver::resolve(const MapAppearance& appearance, std::uint8_t key, Variant variant,
                                                     bool isOddDepth, const MapPalette& palette) const {
    const bool dark = appearance.isDark;
    const Rgba background = appearance.background;
    Rgba tint = palette.neutral;
    if (key != 0 || variant == Variant::smallerItems) {
        auto it = palette.colors.find(key);
        if (it != palette.colors.end()) tint = it->second;
    }
    double h = 0;
    Rgba source = tint;
    switch (variant) {
        case Variant::openFolder:
            h = dark ? 0.86 : 0.90;
            break;
        case Variant::closedFolder:
            h = (dark ? 0.18 : 0.22) + (isOddDepth ? 0.08 : 0);
            break;
        case Variant::file:
            h = (dark ? 0.30 : 0.36) + (isOddDepth ? 0.08 : 0);
            break;
        case Variant::smallerItems:
            h = dark ? 0.62 : 0.70;
            source = appearance.systemGray;
            break;
    }
    // Vivid cells take less of the background: a closed folder at even depth in light mode goes
    // from 0.22 to 0.066.
    if (isVivid && variant != Variant::openFolder) h = 0.3 * h;
    const Rgba tinted = source.blended(h, background);
    const Rgba fill = fade > 0 ? tinted.blended(fade, background) : tinted;
    const double L = relativeLuminance(fill);
    // Contrast ratios against black and white: a luminance of 0.2 gives 5 and 4.2, so the text is
    // black.
    const double againstBlack = (L + 0.05) / 0.05;
    const double againstWhite = 1.05 / (L + 0.05);
    const Rgba text = againstBlack >= againstWhite ? Rgba::black() : Rgba::white();  // NaN compares false
    const Rgba edge = fill.blended(0.14, dark ? Rgba::white() : Rgba::black()).withAlpha(0.9);
    const Rgba secondary = text.withAlpha(appearance.increaseContrast ? 1.0 : 0.78);
    return Resolved{fill, edge, text, secondary};
}

// The reference stays valid until clearCache(), because entries live on the heap and a filled one
// is not written again.
const MapColorResolver::Resolved& MapColorResolver::resolved(const MapAppearance& appearance, const MapPalette& palette,
                                                             std::uint8_t key, Variant variant, std::int64_t depth) {
    const bool odd = (depth % 2) == 1;
    auto& keyCache = cache_[key];
    if (!keyCache) keyCache = std::make_unique<KeyCache>();
    // Two slots per variant, even depth first: closedFolder at an odd depth is slot 3.
    auto& entry = (*keyCache)[std::size_t(variant) * 2 + (odd ? 1 : 0)];
    if (!entry) {
        entry = resolve(appearance, key, variant, odd, palette);
        ++cached_;
    }
    return *entry;
}

void MapColorResolver::clearCache() {
    if (cached_ == 0) return;
    for (auto& keyCache : cache_) keyCache.reset();
    cached_ = 0;
}

std::size_t MapColorResolver::cacheCount() const {
    return cached_;
}

}  // namespace visualizer
