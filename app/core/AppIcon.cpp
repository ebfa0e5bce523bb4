#include "app/core/AppIcon.h"

#include <QIcon>
#include <QPixmap>

#include "app/core/FormKit.h"
#include "app/core/Symbols.h"

namespace app {

namespace {

/// The icon's picture at the given side; a null one when the file cannot be read as an image or
/// the theme has no such icon.
QPixmap pictureOf(const platform::ApplicationIcon& icon, int side) {
    if (!icon.file.empty()) return QIcon(qtext(icon.file)).pixmap(side, side);
    if (!icon.themeName.empty() && QIcon::hasThemeIcon(qtext(icon.themeName)))
        return QIcon::fromTheme(qtext(icon.themeName)).pixmap(side, side);
    return {};
}

}  // namespace

AppIconSource runningAppIcons() {
    return [](const std::string& identifier) { return platform::runningApplicationIconOfThisUser(identifier); };
}

AppIcon::AppIcon(const std::optional<std::string>& bundleID, QWidget* parent)
    : AppIcon(bundleID, runningAppIcons(), parent) {}

AppIcon::AppIcon(const std::optional<std::string>& bundleID, const AppIconSource& source, QWidget* parent)
    : QLabel(parent) {
    QPixmap picture;
    if (bundleID && !bundleID->empty() && source)
        if (auto icon = source(*bundleID)) picture = pictureOf(*icon, side);
    if (picture.isNull()) {
        usesSymbol_ = true;
        picture = symbolIcon("app").pixmap(side, side);
    }
    setObjectName(QStringLiteral("appIcon"));
    setPixmap(picture);
    setFixedSize(side, side);
    setAccessibleName(QString());
}

}  // namespace app

#include "moc_AppIcon.cpp"
