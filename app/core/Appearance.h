#pragma once
// Applies the appearance setting to the application: `light` and `dark` draw with the Fusion style
// (its checkbox indicators outlined so that they read on a dark window too) and a light or dark
// palette; `system` follows the desktop's colour scheme (dark or light as
// `dark` and `light` draw, the platform's own style and palette without a preference or portal)
// and keeps following it while it is the setting applied.

#include <QPalette>
#include <QString>
#include <functional>

class QWidget;

#include "app/core/AppAppearance.h"
#include "platform/qt/AppearanceSettings.h"

namespace app {

/// Sets the application's style and palette for the appearance; the first call remembers the
/// platform's own, which `system` restores when the desktop states no preference. `system` reads
/// the colour scheme of `settings` (none: the process's shared settings) and follows its changes.
void applyAppearance(AppAppearance appearance, platform::AppearanceSettings* settings = nullptr);
/// The appearance last applied (`system` before any).
AppAppearance appliedAppearance();
/// The name of the style the application draws with (Fusion's, under the app's own adjustments).
QString appliedStyleName();
/// Whether a palette draws dark: its window colour is darker than the perceptual middle grey
/// (relative luminance below 0.18).
bool isDark(const QPalette& palette);
/// The outline the light and dark appearances draw checkbox indicators with: readable against the
/// box's fill and the window around it.
QColor checkOutline(const QPalette& palette, bool enabled);
/// The palettes the light and dark appearances draw with.
QPalette lightPalette();
QPalette darkPalette();

/// Gives the widget the application's palette with `adjust` applied, now and again whenever the
/// application's palette changes (light to dark and back), so colours made from the palette's roles
/// never keep those of the other appearance. A later call replaces the earlier `adjust`.
void followPalette(QWidget* widget, std::function<void(QPalette&)> adjust);
/// Shows the widget's text (window text and text) in the palette's secondary colour, following changes.
void showAsSecondaryText(QWidget* widget);

}  // namespace app
