#pragma once
// Icons by the symbol names the programs' pages and controls use ("trash.fill", "house"): the
// application's own symbolic SVGs in the resources (":/symbols/<name>.svg"), drawn in the palette's
// text colour; for a name without one, a table from the name to an icon of the desktop's
// freedesktop icon theme, with one of the style's own icons, or a small picture drawn here, as the
// fallback where the theme has none. The application's icon is in the same set.

#include <QIcon>
#include <QStyle>
#include <string_view>
#include <vector>

namespace platform {

struct SymbolIcon {
    std::string_view symbol;
    /// The freedesktop icon names, separated by spaces: the first the theme has is shown.
    const char* themeName;
    QStyle::StandardPixmap fallback;
    /// A picture drawn by the application, shown instead of `fallback` where the style has none
    /// that fits.
    QIcon (*drawn)() = nullptr;
};

/// The name of the application's icon in the symbols' set (and in the hicolor theme).
inline constexpr std::string_view applicationIconName = "org.pardle.Pardle";

/// Every symbol the programs show.
const std::vector<SymbolIcon>& symbolTable();
/// The icon of a symbol: the theme's icon, else the drawn picture or the style's fallback; a blank
/// icon for a name not in the table.
QIcon symbolIcon(std::string_view symbol);
/// Whether the application has its own SVG of the symbol.
bool hasOwnSymbol(std::string_view symbol);
/// The application's icon (for its windows), in colour; a blank icon when the resources lack it.
QIcon applicationIcon();

}  // namespace platform
