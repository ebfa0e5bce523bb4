#pragma once
// An application's icon for the rows that name an open application: the icon of the place the
// running-applications layer found the application's identifier (its bundle's icon file, the icon
// of the desktop file it was launched from, or a Flatpak's theme icon), else the "app" symbol.
// Decorative: it has no accessible name.

#include <QLabel>
#include <functional>
#include <optional>
#include <string>

#include "platform/apps/AppIcons.h"

namespace app {

/// The icon of the running application with an identifier; none when it is not running or names
/// no icon.
using AppIconSource = std::function<std::optional<platform::ApplicationIcon>(const std::string& identifier)>;

/// The running applications of the user this program runs as.
AppIconSource runningAppIcons();

class AppIcon final : public QLabel {
    Q_OBJECT
public:
    static constexpr int side = 20;

    explicit AppIcon(const std::optional<std::string>& bundleID, QWidget* parent = nullptr);
    AppIcon(const std::optional<std::string>& bundleID, const AppIconSource& source, QWidget* parent = nullptr);
    bool usesAppSymbol() const { return usesSymbol_; }

private:
    bool usesSymbol_ = false;
};

}  // namespace app
