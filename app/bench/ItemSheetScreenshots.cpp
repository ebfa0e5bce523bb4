#include "app/bench/ItemSheetScreenshots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <cstdio>

#include "app/bench/PictureSupport.h"
#include "app/views/Appearance.h"
#include "app/views/ItemSheetView.h"

namespace app {

namespace {

namespace fs = std::filesystem;

/// The sheet with its confirmation drawn over it, as the window shows them.
QPixmap withAlert(QWidget& sheet, QWidget& alert) {
    QPixmap picture = sheet.grab();
    const QPixmap box = alert.grab();
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 40));
    const QPoint at((picture.width() - box.width()) / 2, 60);
    painter.setPen(QColor(0, 0, 0, 90));
    painter.drawRect(QRect(at, box.size()).adjusted(-1, -1, 0, 0));
    painter.drawPixmap(at, box);
    return picture;
}

}  // namespace

bool saveItemSheetPictures(AppModel& model, const fs::path& home, const fs::path& out) {
    const auto& document = model.scan().document();
    if (!document) return false;
    const auto& tree = document->scan.tree;
    auto nodeAt = [&](const std::string& relative) { return tree.nodeAtPath((home / relative).string()); };
    const auto file = nodeAt("Documents/Report.pdf");
    const auto folder = nodeAt("Projects/site");
    if (!file || !folder) return false;
    const VolumeLookup volumes{[](const std::string&) { return std::optional<std::string>("/"); },
                               [](const std::string&) { return std::string("Disk"); }};

    bool written = true;
    for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        applyAppearance(appearance);
        const std::string look = appearance == AppAppearance::light ? "light" : "dark";
        auto shoot = [&](NodeID node, const std::string& name, const std::function<void(ItemSheetView&)>& arrange) {
            model.itemSheet().setSheet(std::nullopt);
            model.itemSheet().openItemSheet(node);
            ItemSheetView view(model, volumes);
            view.resize(1040, 760);
            view.show();
            app_bench::settle(60);
            if (arrange) arrange(view);
            app_bench::settle(60);
            if (name == "confirmation" && view.confirmation())
                written &= app_bench::save(withAlert(view, *view.confirmation()), out,
                                           "item-sheet-" + name + "-" + look + ".png");
            else
                written &= app_bench::save(view.grab(), out, "item-sheet-" + name + "-" + look + ".png");
            if (view.confirmation()) view.confirmation()->done(QMessageBox::Cancel);
        };
        shoot(*file, "file", {});
        shoot(*folder, "folder", {});
        shoot(NodeID::root, "protected-root", {});
        shoot(*file, "confirmation", [&](ItemSheetView& view) { view.ask(*file); });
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
    return written;
}

}  // namespace app
