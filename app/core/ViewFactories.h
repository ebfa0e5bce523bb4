#pragma once
// The plug-in points of the main window: the pages, the inspector's content, the sidebar's
// highlight section, the pages' toolbar widgets, the sheets, the previewer and the secondary
// windows. Each area registers its factory at start-up. A page without one is not offered at all
// (`isPageOffered`); the other areas show a placeholder with the title of what belongs there until
// theirs is registered.

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "app/core/SidebarItem.h"

namespace app {

class AppCore;

/// The sheets the main window presents, each while its model property asks for it.
enum class SheetKind { onboarding, accessIssues, cleanupReview, uninstallReview, itemSheet, emptyTrash };
/// The sheet's title ("Onboarding", "Access Issues", …), for placeholders and dialogs.
QString sheetTitle(SheetKind sheet);

struct ViewFactories {
    using Make = std::function<QWidget*(AppCore&, QWidget* parent)>;

    /// The page of a section (the Map page has its own host and needs none).
    std::map<SidebarItem, Make> pages;
    /// The inspector's content outside a scan on the Map page, and its scan progress.
    Make inspector;
    Make scanProgress;
    /// The sidebar's highlight section.
    Make highlightSection;
    /// A page's own toolbar widget.
    std::map<SidebarItem, Make> pageToolbars;
    /// The content of each sheet; the sheet closes when its model property is cleared.
    std::map<SheetKind, Make> sheets;
    /// The preview of the model's preview request (hidden until a request comes).
    Make previewer;
    /// The contents of the settings and cleanup history windows.
    Make settingsWindow;
    Make cleanupHistoryWindow;
    /// The keyboard shortcuts window's content.
    std::function<QWidget*(QWidget* parent)> keyboardShortcutsWindow;
};

/// The application's one set of factories.
ViewFactories& viewFactories();

/// A quiet page that names what will be shown there.
QWidget* makePlaceholder(const QString& title, QWidget* parent);
/// The factory's widget, or a placeholder with the title when there is no factory.
QWidget* makeOrPlaceholder(const ViewFactories::Make& make, AppCore& model, const QString& title, QWidget* parent);

}  // namespace app
