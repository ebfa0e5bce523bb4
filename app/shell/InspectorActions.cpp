/*
 * Assembles two bundles of functions for the inspector: the operations behind its cards, and the
 * page, subject and application cards it shows. Nearly all of them hold a guard on the model and
 * look up the feature at the moment of the call. Once the model is gone, commands do nothing and
 * guarded questions answer false, an empty text, no value or a null card.
 */
#include "app/shell/InspectorActions.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "app/applications/AppCards.h"
#include "app/applications/ApplicationsFeature.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/AppCore.h"
#include "app/core/OfferedPages.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "platform/desktop/DesktopApplications.h"

namespace app {

namespace {

/// The desktop's applications by id, indexed on first use and again when their folders change.
std::optional<std::string> installedApplicationName(const std::string& bundleIdentifier) {
    // One index serves every context and lives until the program ends, so later lookups reuse it.
    static platform::DesktopApplications applications;
    return applications.displayName(bundleIdentifier);
}

}  // namespace

InspectorContext inspectorContext(AppCore& model) {
    InspectorContext context;
    // Every operation runs only while the model lives (the column may outlive a model in tests).
    ModelGuard<AppCore> m(&model);
    // Wraps a command so that it checks the guard first and passes the live model as the first
    // argument. The guard and the operation are copied into the result, which therefore stays
    // valid after this function returns. The wrapper returns nothing, so questions that need an
    // answer spell out their own fallback instead.
    auto on = [m](auto operation) {
        return [m, operation](auto... arguments) {
            if (m) operation(*m, arguments...);
        };
    };
    context.isInTray = [m](NodeID node) { return m && m->mapTools().isInTray(node); };
    context.toggleTrayItem = on([](AppCore& live, NodeID node) { live.mapTools().toggleTrayItem(node); });
    context.setSection = on([](AppCore& live, SidebarItem page) { openPage(live, page); });
    context.isPageOffered = [m](SidebarItem page) { return m && isPageOffered(*m, page); };
    // The node is selected last, once the Overview is the current section and the search text is
    // empty, so neither change comes after the new selection.
    context.showInOverview = on([](AppCore& live, NodeID node) {
        live.setSection(SidebarItem::overview);
        live.mapTools().setSearchText(std::string());
        live.mapTools().select(node);
    });
    context.revealInFileManager = on([](AppCore& live, NodeID node) { live.revealInFileManager(node); });
    context.quickLook = on([](AppCore& live, NodeID node) { live.mapTools().quickLook(node); });
    context.copyPath = on([](AppCore& live, NodeID node) { live.copyPath(node); });
    context.canRescanFolder = [m](NodeID node) { return m && m->scan().canRescanFolder(node); };
    context.rescanFolder = on([](AppCore& live, NodeID node) { live.scan().rescanFolder(node); });
    context.highlightSafeToRemove = on([](AppCore& live) { live.mapTools().highlightSafeToRemove(); });
    // No title means there is nothing to remove for this node; the title is that of the match, not
    // of the node itself.
    context.removableMatchTitle = [m](NodeID node) -> std::optional<std::string> {
        if (!m) return std::nullopt;
        const auto match = m->scan().removableMatch(node);
        if (!match) return std::nullopt;
        return m->cleanup().cleanupActionTitle(*match);
    };
    // The match is looked up again when the command runs, so a scan that changed since the title
    // was shown is taken into account. Without a match no review opens.
    context.beginCleanupReview = on([](AppCore& live, NodeID node) {
        if (const auto match = live.scan().removableMatch(node))
            live.cleanup().beginCleanupReview(std::vector<std::int64_t>{*match});
    });
    context.canPerformCleanupCommand = [m] { return m && m->canPerformCleanupCommand(); };
    context.cleanupCommandTitle = [m] { return m ? m->cleanupCommandTitle() : std::string(); };
    context.performCleanupCommand = on([](AppCore& live) { live.performCleanupCommand(); });
    context.openItemSheet = on([](AppCore& live, NodeID node) { live.itemSheet().openItemSheet(node); });
    // This and openURL use nothing of the model and so need no guard.
    context.installedApplication = installedApplicationName;
    context.openURL = [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
    return context;
}

InspectorPage inspectorPage(AppCore& model) {
    InspectorPage page;
    ModelGuard<AppCore> m(&model);
    page.section = [m]() -> std::optional<SidebarItem> { return m ? m->section() : std::nullopt; };
    // The receiver bounds the connection's life, and the returned connection lets the caller end
    // it sooner.
    page.watchSection = [&model](QObject* receiver, std::function<void()> changed) {
        return QObject::connect(&model, &AppCore::sectionChanged, receiver, std::move(changed));
    };
    page.subject = [m]() -> std::optional<CardSubject> {
        if (!m) return std::nullopt;
        if (auto current = m->inspectorSubject()) return cardSubject(*current);
        return std::nullopt;
    };
    // No parent is passed, so placing or deleting the card falls to the caller. Whether an
    // uninstall can begin is asked when the card is made.
    page.appCard = [m](const AppRow& row) -> QWidget* {
        return m ? new AppCard(m->applications(), m->mapTools(), *m, applicationsCommands(m->applications()),
                               m->applications().canBeginUninstall(), row)
                 : nullptr;
    };
    page.removedAppCard = [m](const uninstaller::RemovedApp& removed) -> QWidget* {
        return m ? new RemovedAppCard(m->applications(), m->mapTools(), *m, applicationsCommands(m->applications()),
                                      m->applications().canBeginUninstall(), removed)
                 : nullptr;
    };
    return page;
}

}  // namespace app
