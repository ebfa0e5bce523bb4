/*
 * Holds the application's set of view factories and builds a view from one, or a placeholder in
 * its stead. During static initialisation it also gives the model side a look-up into the
 * registered pages, so that side can ask which exist without handling widgets.
 */
#include "app/core/ViewFactories.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/AppCore.h"
#include "app/core/OfferedPages.h"

namespace app {

QString sheetTitle(SheetKind sheet) {
    switch (sheet) {
        case SheetKind::onboarding:
            return QCoreApplication::translate("Core", "Welcome");
        case SheetKind::accessIssues:
            return QCoreApplication::translate("Core", "Folders That Weren't Read");
        case SheetKind::cleanupReview:
            return QCoreApplication::translate("Core", "Review Cleanup");
        case SheetKind::uninstallReview:
            return QCoreApplication::translate("Core", "Review Uninstall");
        case SheetKind::itemSheet:
            return QCoreApplication::translate("Core", "Item");
        case SheetKind::emptyTrash:
            return QCoreApplication::translate("Core", "Empty Trash");
    }
    // The switch has no default, so a compiler can warn when a new SheetKind lacks a title.
    return {};
}

ViewFactories& viewFactories() {
    // Made at first use, so static initialisers in other files can register factories in any
    // order.
    static ViewFactories factories;
    return factories;
}

namespace {
// The pages offered are those with a registered view: the model side learns it through this look-up.
[[maybe_unused]] const bool pageViewsDeclared = [] {
    // The map is read on each call, so pages registered later count too; an empty function counts
    // as no view.
    setPageViewLookup([](SidebarItem page) {
        const auto& pages = viewFactories().pages;
        const auto found = pages.find(page);
        return found != pages.end() && static_cast<bool>(found->second);
    });
    return true;
}();
}  // namespace

QWidget* makePlaceholder(const QString& title, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("placeholder"));
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(title, page);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    label->setFont(font);
    label->setEnabled(false);
    layout->addWidget(label);
    page->setAccessibleName(title);
    return page;
}

QWidget* makeOrPlaceholder(const ViewFactories::Make& make, AppCore& model, const QString& title, QWidget* parent) {
    // A factory that returns null gets the placeholder as well.
    if (make)
        if (QWidget* widget = make(model, parent)) return widget;
    return makePlaceholder(title, parent);
}

}  // namespace app
