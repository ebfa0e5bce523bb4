/*
 * Draws the item sheet in a set of prepared states and saves each as a PNG, in light and in dark.
 * Each picture goes the same way: the model's sheet is closed and opened on a node, a new view is
 * built on the model, the state is arranged by asking for the confirmation or by writing into the
 * sheet, and the result is saved. The second half swaps the model's document for a scan of made-up
 * packages, so it runs after the pictures of the caller's document and puts that document back.
 */
#include "app/bench/ItemSheetScreenshots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <cstdio>

#include "app/bench/PictureSupport.h"
#include "app/core/Appearance.h"
#include "app/core/NodePaint.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/item-sheet/ItemSheetView.h"
#include "app/scan/ScanFeature.h"
#include "rules/RuleCatalog.h"
#include "rules/RuleMatcher.h"
#include "scanner/DiskScanner.h"

namespace app {

namespace {

namespace fs = std::filesystem;

/// The sheet with its confirmation drawn over it, as the window shows them.
QPixmap withAlert(QWidget& sheet, QWidget& alert) {
    QPixmap picture = sheet.grab();
    const QPixmap box = alert.grab();
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 40));
    // Centred across, 60 pixels from the top: a box 400 wide on a sheet 1040 wide starts at x =
    // 320.
    const QPoint at((picture.width() - box.width()) / 2, 60);
    painter.setPen(QColor(0, 0, 0, 90));
    // With a one pixel pen, drawRect reaches one pixel past the right and bottom of its rectangle,
    // so only the left and top are moved. For a box covering 320 to 719 the frame lies at 319 and
    // 720, just outside it.
    painter.drawRect(QRect(at, box.size()).adjusted(-1, -1, 0, 0));
    painter.drawPixmap(at, box);
    return picture;
}

}  // namespace

bool savePackagesPictures(AppModel& model, const VolumeLookup& volumes, const fs::path& out);

bool saveItemSheetPictures(AppModel& model, const fs::path& home, const fs::path& out) {
    const auto& document = model.scan().document();
    if (!document) return false;
    // A reference into the model's current document. The node ids looked up from it belong to this
    // tree, so the document must not be replaced before the last picture that uses them.
    const auto& tree = document->scan.tree;
    auto nodeAt = [&](const std::string& relative) { return tree.nodeAtPath((home / relative).string()); };
    const auto file = nodeAt("Documents/Report.pdf");
    const auto folder = nodeAt("Projects/site");
    if (!file || !folder) return false;
    const VolumeLookup volumes{[](const std::string&) { return std::optional<std::string>("/"); },
                               [](const std::string&) { return std::string("WD-Elements"); }};

    bool written = true;
    for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        applyAppearance(appearance);
        const std::string look = appearance == AppAppearance::light ? "light" : "dark";
        // Takes one picture. A shot without `arrange` passes an empty function, and the sheet is
        // saved as it opens.
        auto shoot = [&](NodeID node, const std::string& name, const std::function<void(ItemSheetView&)>& arrange) {
            // Drops what the shot before wrote into the sheet, such as its last move or changed
            // path.
            model.itemSheet().setSheet(std::nullopt);
            model.itemSheet().openItemSheet(node);
            ItemSheetView view(model.itemSheet(), model.scan(), model.mapTools(), model.cleanup(), model.applications(),
                               model, model, volumes);
            view.resize(1040, 760);
            view.show();
            app_bench::settle(60);
            if (arrange) arrange(view);
            app_bench::settle(60);
            if (name == "confirmation" && view.confirmation())
                written &= app_bench::save(withAlert(view, *view.confirmation()), out,
                                           "item-sheet-" + name + "-" + look + ".png");
            else
                written &= app_bench::save(view, out, "item-sheet-" + name + "-" + look + ".png");
            // The box is answered with Cancel, so nothing is agreed to, and while the view still
            // exists.
            if (view.confirmation()) view.confirmation()->done(QMessageBox::Cancel);
        };
        shoot(*file, "file", {});
        shoot(*folder, "folder", {});
        shoot(NodeID::root, "protected-root", {});
        shoot(*file, "confirmation", [&](ItemSheetView& view) { view.ask(*file); });
        // The move is made up and written into the sheet that `shoot` has just opened; no file is
        // touched. The sheet is dereferenced, so this works only after openItemSheet.
        shoot(*folder, "result", [&](ItemSheetView&) {
            ItemSheetMove move;
            move.id = "picture";
            move.name = "node_modules";
            move.runID = "picture";
            cleanup::TrashedItem item;
            item.path = (home / "Projects/site/node_modules").string();
            move.trashed = {item};
            model.itemSheet().mutateSheet([&](std::optional<ItemSheet>& sheet) { sheet->lastMove = move; });
        });
        // A failed move this time: a problem and no trashed items, with the sheet's path turned
        // away from the Report.pdf it was opened on.
        shoot(*file, "no-longer-in-the-scan", [&](ItemSheetView&) {
            ItemSheetMove move;
            move.id = "picture";
            move.name = "Old Notes.txt";
            move.problem = cleanup::CleanupProblem::inUse;
            model.itemSheet().mutateSheet([&](std::optional<ItemSheet>& sheet) {
                sheet->path = (home / "Documents/Old Notes.txt").string();
                sheet->lastMove = move;
            });
        });
        model.itemSheet().setSheet(std::nullopt);
    }
    applyAppearance(AppAppearance::light);
    // &= does not short-circuit, so the packages are drawn even when a picture above failed.
    written &= savePackagesPictures(model, volumes, out);
    return written;
}

bool savePackagesPictures(AppModel& model, const VolumeLookup& volumes, const fs::path& out) {
    // The packages apt downloaded, outside the home: one command that only an administrator may
    // run empties the folder, offered once with all it frees.
    const auto& context = model.environment().places.context;
    // The packages are really written below the context's root, whatever folder that is, and
    // scanned from there.
    const fs::path archives = fs::path(context.root()) / "var/cache/apt/archives";
    const std::pair<const char*, std::size_t> packages[] = {{"firefox-esr_115.9.1esr-1_amd64.deb", 7'400'000},
                                                            {"libreoffice-core_7.4.7-1_amd64.deb", 5'900'000},
                                                            {"curl_7.88.1-10_amd64.deb", 320'000},
                                                            {"tool_1.0_amd64.deb", 90'000}};
    for (const auto& [name, bytes] : packages) app_bench::writeBytes(archives / name, bytes);
    app_bench::writeBytes(archives / "lock", 0);
    auto scanned = scanner::DiskScanner::scan((fs::path(context.root()) / "var/cache/apt").string(), {});
    auto catalog = rules::RuleCatalog::loadBundled();
    if (!scanned || !catalog) {
        std::fprintf(stderr, "The packages folder didn't scan\n");
        return false;
    }
    const auto now = support::SystemClock::shared().now();
    // The model's own context is used, so the rules' paths are resolved against the same root as
    // the files.
    rules::RuleMatcher matcher(std::move(catalog).value(), context, rules::Denylist::builtIn(), now);
    // A copy of the shared pointer, which keeps the old document alive until it is set again at
    // the end.
    const auto previous = model.scan().document();
    model.scan().setDocument(std::make_shared<const ScanDocument>(
        ScanDocument::make(std::move(scanned).value(), matcher, model.nextRevision(), now, makeNodePaint)));
    const auto& tree = model.scan().document()->scan.tree;
    const auto folder = tree.nodeAtPath(archives.string());
    const auto one = tree.nodeAtPath((archives / "curl_7.88.1-10_amd64.deb").string());
    // False when either node is missing; the loop then ends at once, but the document is still
    // restored below.
    bool written = folder && one;
    for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        if (!folder || !one) break;
        applyAppearance(appearance);
        const std::string look = appearance == AppAppearance::light ? "light" : "dark";
        for (const bool asking : {false, true}) {
            model.itemSheet().setSheet(std::nullopt);
            // The sheet shows the folder, while the question below is asked about one package in
            // it.
            model.itemSheet().openItemSheet(*folder);
            ItemSheetView view(model.itemSheet(), model.scan(), model.mapTools(), model.cleanup(), model.applications(),
                               model, model, volumes);
            view.resize(1040, 760);
            view.show();
            app_bench::settle(60);
            if (asking) view.ask(*one);
            app_bench::settle(60);
            if (asking && view.confirmation())
                written &= app_bench::save(withAlert(view, *view.confirmation()), out,
                                           "item-sheet-packages-confirmation-" + look + ".png");
            else
                written &= app_bench::save(view, out, "item-sheet-packages-" + look + ".png");
            if (view.confirmation()) view.confirmation()->done(QMessageBox::Cancel);
        }
    }
    model.itemSheet().setSheet(std::nullopt);
    applyAppearance(AppAppearance::light);
    model.scan().setDocument(previous);
    return written;
}

}  // namespace app
