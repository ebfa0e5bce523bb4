/*
 * Takes pictures of the Map page in its various states, one full set in light and one in dark. It
 * puts each state straight into the model's features, lets the window settle and saves what it
 * shows. All steps share one live model and each starts from what the step before left, so a new
 * step has to undo its changes or later pictures, including the dark set, will show them. The scan
 * document and selection found at the start supply the nodes and are put back along the way.
 */
#include "app/bench/MapPageScreenshots.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/bench/PictureSupport.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/Appearance.h"
#include "app/core/LiveScanMap.h"
#include "app/map/MapToolsFeature.h"
#include "app/map/OverviewView.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/RootView.h"

namespace fs = std::filesystem;
using app_bench::save;
using app_bench::settle;
using app_bench::settleMap;
using app_bench::Waiting;
using node_model::NodeID;

// Needs a loaded document and returns false at once without one. The local pointer keeps that
// document alive while the model's own is set to null below.
bool writeMapPageScreenshots(app::AppModel& model, app::MainWindow& window, const fs::path& home, const fs::path& out) {
    bool written = true;
    const auto document = model.scan().document();
    if (!document) return false;
    const auto selection = model.mapTools().selection();
    // Looks up a path relative to the home folder. Callers test the result, so a missing folder
    // leaves out its step while the pictures around it are still taken.
    auto nodeAt = [&](const std::string& relative) {
        return document->scan.tree.nodeAtPath((home / relative).string());
    };

    for (auto appearance : {app::AppAppearance::light, app::AppAppearance::dark}) {
        app::applyAppearance(appearance);
        const std::string suffix = appearance == app::AppAppearance::dark ? "-dark.png" : "-light.png";
        // Settles the map, then saves under a name such as "map-page-empty-dark.png". The &= still
        // runs the save after an earlier failure, so one bad picture turns the result false
        // without stopping the rest.
        auto shoot = [&](const std::string& name, Waiting waiting = Waiting::notShown) {
            settleMap(window);
            written &= save(window, out, "map-page-" + name + suffix, waiting);
        };
        model.setSection(app::SidebarItem::overview);

        // Empty and loading.
        model.scan().setDocument(nullptr);
        model.scan().setActivity(app::Activity::idle);
        shoot("empty");
        model.scan().setActivity(app::Activity::loading);
        shoot("loading", Waiting::shown);

        // A scan with progress towards an expected size.
        app::LiveScan live;
        live.path = home.string();
        live.progress = scanner::ScanProgress{1234, 12, 9'000'000, 1.4, false};
        // Points at the tree inside the document while sharing ownership of the whole document, so
        // nothing is copied.
        live.tree = std::shared_ptr<const node_model::NodeTable>(document, &document->scan.tree);
        live.revision = model.nextRevision();
        // The same figure goes to the LiveMapBuilder below; change both together.
        live.expectedBytes = 30'000'000;
        // Mid-scan: the finished folders in their category colours, "Projects" still being read.
        auto taken = app::LiveMapBuilder(document->matcher, 30'000'000).take(document->scan.tree);
        // Marks as unfinished the sources below Projects and those above it, since a parent cannot
        // be complete while a child is still being read. sourceIds and complete run in parallel,
        // and the change has to precede finish, which takes the facts over.
        if (auto busy = nodeAt("Projects"))
            for (std::size_t k = 0; k < taken.live.facts.sourceIds.size(); ++k)
                if (const NodeID source(taken.live.facts.sourceIds[k]);
                    document->scan.tree.isInside(source, *busy) || document->scan.tree.isInside(*busy, source))
                    taken.live.facts.complete[k] = 0;
        live.map = std::make_shared<const app::LiveScanMap>(app::LiveMapBuilder::finish(std::move(taken)));
        live.tree = live.map->tree;
        model.mapTools().setMapColoring(app::MapColoring::category);
        model.scan().setLive(live);
        model.scan().setActivity(app::Activity::scanning);
        shoot("scanning", Waiting::shown);
        model.mapTools().setMapColoring(app::MapColoring::kind);
        model.scan().setActivity(app::Activity::idle);
        model.scan().setLive(std::nullopt);
        // Ends the staged scan. The document removed for the empty picture returns here, before
        // the tools are rebuilt and the steps below use its nodes.
        model.scan().setDocument(document);
        model.mapTools().rebuildMapTools();

        // The map inside a folder, with its path bar and legend, in each colouring.
        if (auto site = nodeAt("Projects/site")) model.mapTools().focusFolder(*site);
        for (auto coloring :
             {app::MapColoring::kind, app::MapColoring::category, app::MapColoring::safety, app::MapColoring::growth}) {
            model.mapTools().setMapColoring(coloring);
            shoot(std::string("coloring-") + std::string(app::toString(coloring)));
        }
        model.mapTools().setMapColoring(app::MapColoring::kind);
        // Two steps up, one out of site and one out of Projects, undo the focus set before the
        // colourings.
        model.mapTools().focusParent();
        model.mapTools().focusParent();

        // The banner, and both bars with the highlight section lit in the sidebar.
        model.settings().setAccess(app::FullDiskAccessStatus::denied);
        model.mapTools().highlightSafeToRemove();
        if (auto pip = nodeAt(".cache/pip")) model.mapTools().toggleTrayItem(*pip);
        settle(300);
        shoot("banner-and-bars");
        model.settings().setAccess(app::FullDiskAccessStatus::granted);
        settle(100);
        // Saves the sidebar alone, without shoot, so the name is written out in full and the
        // settling is done by the line above.
        written &= save(*window.rootView()->sidebar(), out, "map-page-highlight-section" + suffix);
        {
            // The sidebar at its narrowest with a Trash that holds something: every size whole.
            app::TrashSummary trash;
            trash.summary.itemCount = 214;
            trash.summary.sizes = node_model::NodeSizes{6'300'000'000, 6'100'000'000, 6'300'000'000};
            // A copy of the real summary, put back once the narrow picture is taken.
            const auto kept = model.cleanup().trashSummary();
            model.cleanup().setTrashSummary(trash);
            settle(50);
            QWidget& sidebar = *window.rootView()->sidebar();
            const QSize size = sidebar.size();
            sidebar.resize(sidebar.minimumWidth(), size.height());
            written &= save(sidebar, out, "sidebar-narrow" + suffix);
            sidebar.resize(size);
            model.cleanup().setTrashSummary(kept);
        }
        // Clears the highlights and the tray so that neither shows in the list and search pictures
        // or in the next appearance.
        model.mapTools().clearHighlights();
        model.mapTools().emptyTray();

        // The list.
        model.mapTools().setShowsList(true);
        if (auto letters = nodeAt("Documents/Letters/Letter.odt")) model.mapTools().select(*letters);
        shoot("list");
        model.mapTools().setShowsList(false);

        // Search results: hits, busy and none.
        model.mapTools().setSearchText("i");
        settle(500);
        shoot("search-hits");
        // The busy state is set by hand, with the results emptied, because a real search could end
        // before the picture is taken.
        model.mapTools().setSearchResults({});
        model.mapTools().setIsSearching(true);
        shoot("search-busy", Waiting::shown);
        model.mapTools().setSearchText("no such name");
        settle(500);
        shoot("search-none");
        model.mapTools().setSearchText("");
        // The list step may have selected the letter, so the selection from the start is restored
        // for the next pass and for the caller.
        model.mapTools().select(selection);
    }
    // The last pass was dark, so the window is returned to light and settled before the caller
    // gets it back.
    app::applyAppearance(app::AppAppearance::light);
    settleMap(window);
    return written;
}
