#pragma once
// The item sheet: one node of the current scan on its own, with its verdict, its actions, its
// contents (a folder) or its place and facts (anything else), the confirmation of a move tied to
// the scan the user saw, and a footer with the move's progress or result and Put Back. It follows
// the item sheet feature's sheet and closes when that is cleared.

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <optional>

#include "app/item-sheet/ItemPathSteps.h"
#include "app/item-sheet/ItemSheetTexts.h"

class QLabel;
class QMessageBox;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class ApplicationsFeature;
class CleanupFeature;
class FeatureServices;
class ItemSheetFeature;
class MapToolsFeature;
class NodeActions;
class ScanFeature;

class ItemContentsTable;
class ItemPathList;
class ItemSheetActions;

class ItemSheetView final : public QWidget {
    Q_OBJECT
public:
    /// `nodes` and `services` for the reveals in the file manager that the sheet's parts offer.
    ItemSheetView(ItemSheetFeature& itemSheet, const ScanFeature& scan, MapToolsFeature& mapTools,
                  const CleanupFeature& cleanup, const ApplicationsFeature& applications, NodeActions& nodes,
                  const FeatureServices& services, VolumeLookup volumes, QWidget* parent = nullptr);
    ~ItemSheetView() override;

    /// Asks to confirm moving the node of the current document (nothing without a document or for
    /// a node outside its tree).
    void ask(NodeID node);
    /// Closes the sheet unless its item is being moved.
    void close();
    /// The texts of the open confirmation, none when it is stale or there is none.
    std::optional<ConfirmationTexts> pendingConfirmation() const;
    const std::optional<ItemSheetConfirming>& confirming() const { return confirming_; }
    QMessageBox* confirmation() const { return alert_; }
    /// The path bar's click: shows the folder in the sheet when the scan holds it.
    void selectPathItem(const std::string& path);

    // Parts, for tests and pictures.
    ItemContentsTable* contents() const { return contents_; }
    /// The commands offered once for the folder's items, under "Needs an Administrator" where this
    /// user can't run them alone; none when there are none.
    QWidget* commandsSection() const { return commands_; }
    const std::vector<QPushButton*>& commandButtons() const { return commandButtons_; }
    ItemPathList* pathList() const { return pathList_; }
    QPushButton* doneButton() const { return done_; }
    QPushButton* putBackButton() const { return putBack_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* unavailableLabel() const { return unavailable_; }
    QWidget* itemArea() const { return item_; }

private:
    void refresh();
    void refreshFooter();
    void rebuildItemArea();
    void presentConfirmation();
    void dropConfirmation();
    QWidget* makeHeader(const ScanDocument& document, NodeID node, QWidget* parent);
    /// The folder's commands, each one row with its true size and a "Clean Up…" that asks first.
    QWidget* makeCommands(const std::vector<SheetCommand>& commands, QWidget* parent);

    ItemSheetFeature& itemSheet_;
    const ScanFeature& scan_;
    MapToolsFeature& mapTools_;
    NodeActions& nodes_;
    const FeatureServices& services_;
    VolumeLookup volumes_;
    std::optional<ItemSheetConfirming> confirming_;
    QPointer<QMessageBox> alert_;
    std::int64_t shownRevision_ = -1;
    std::string sheetID_;

    // What the item area shows now; rebuilt when one of these changes.
    struct Shown {
        const ScanDocument* document = nullptr;
        std::optional<NodeID> node;
        SizeMode mode = SizeMode::allocated;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    std::optional<Shown> shown_;

    QVBoxLayout* itemLayout_ = nullptr;
    QWidget* item_ = nullptr;
    QLabel* unavailable_ = nullptr;
    ItemSheetActions* actions_ = nullptr;
    ItemContentsTable* contents_ = nullptr;
    QWidget* commands_ = nullptr;
    std::vector<QPushButton*> commandButtons_;
    ItemPathList* pathList_ = nullptr;
    QPushButton* close_ = nullptr;

    QWidget* progress_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* putBack_ = nullptr;
    QPushButton* done_ = nullptr;
};

/// The window-modal sheet around the view: at least 960×660, first 1040×760; Escape and closing
/// follow the view's close, so nothing closes it while the item moves; "Done" is the default.
class ItemSheetDialog final : public QDialog {
    Q_OBJECT
public:
    /// `nodes` and `services` for the view's reveals.
    ItemSheetDialog(ItemSheetFeature& itemSheet, const ScanFeature& scan, MapToolsFeature& mapTools,
                    const CleanupFeature& cleanup, const ApplicationsFeature& applications, NodeActions& nodes,
                    const FeatureServices& services, VolumeLookup volumes, QWidget* parent = nullptr);
    ItemSheetView* view() const { return view_; }
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ItemSheetFeature& itemSheet_;
    ItemSheetView* view_ = nullptr;
};

/// Registers the item sheet with the main window's sheets.
void registerItemSheet();

}  // namespace app
