#pragma once
// The uninstall review sheet: a window-modal dialog over the model's open uninstall review, one
// page per phase (checking, ready, running, finished) and a bar of buttons. Every control calls an
// operation of the applications feature; everything shown is read from the model. A ready review's
// leftovers are rows of a model painted where they show; when only their texts or checkboxes change
// they are updated in place, and a changed checkbox touches its own row and the totals only. While
// the run is under way the sheet cannot be closed, and Escape is Stop.

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/applications/ApplicationsCommands.h"
#include "app/applications/CheckRows.h"
#include "app/applications/UninstallSheetPresenter.h"
#include "app/core/SheetFooter.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class ApplicationsFeature;
class CleanupFeature;
class ElidedLabel;
class FeatureServices;
class FormSection;
class FormView;
class HelperFeature;
class MapToolsFeature;
class SizeText;

/// The progress of a run: the title, the bar, "N of M", the size moved and the current path.
class UninstallRunningView final : public QWidget {
    Q_OBJECT
public:
    /// `services`: the places of its environment, which shorten the paths shown.
    UninstallRunningView(const ApplicationsFeature& applications, const FeatureServices& services, std::string name,
                         QWidget* parent = nullptr);
    const RunningPresentation& presentation() const { return shown_; }

private:
    void refresh();
    const ApplicationsFeature& applications_;
    const FeatureServices& services_;
    std::string name_;
    QLabel* title_;
    QProgressBar* bar_;
    QLabel* value_;
    ElidedLabel* path_;
    RunningPresentation shown_;
};

/// What a finished run did: its title and lines, what a put back did, what moved, the command that
/// ran and what was left alone.
class UninstallResultView final : public QWidget {
    Q_OBJECT
public:
    UninstallResultView(const UninstallResultText& text, QWidget* parent = nullptr);
};

class UninstallReviewSheet final : public QDialog {
    Q_OBJECT
public:
    /// `services`: whether the program has a privileged helper, the clock and places of its
    /// environment; `commands`: the applications' operations that take the model.
    UninstallReviewSheet(ApplicationsFeature& applications, const CleanupFeature& cleanup, HelperFeature& helper,
                         const MapToolsFeature& mapTools, const FeatureServices& services,
                         ApplicationsCommands commands, QWidget* parent = nullptr);

    void refresh();
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* moveButton() const { return move_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* putBackButton() const { return putBack_; }
    QPushButton* doneButton() const { return done_; }
    /// Where a ready review shows the check row of a path (the bundle's or a leftover's).
    struct RowPlace {
        CheckRowsView* view = nullptr;
        int row = -1;
        explicit operator bool() const { return view != nullptr; }
        const CheckRowText& text() const { return view->rowsModel()->text(row); }
    };
    RowPlace row(const std::string& path) const;
    /// The lists of check rows, the bundle's first.
    const std::vector<CheckRowsView*>& rowLists() const { return lists_; }
    QMessageBox* forceQuitConfirmation() const { return confirmation_; }
    /// The sheet's reading of the model (tests look at it).
    UninstallSheetContext context() const;

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuild(const UninstallReview& review, const UninstallSheetContext& context);
    QWidget* makeHeader(const UninstallHeaderText& header, QWidget* parent);
    QWidget* makeList(const UninstallListText& list, QWidget* parent);
    void refreshBar(const UninstallReview& review, const UninstallSheetContext& context);
    /// Updates the rows of the list shown: every row when what they read changed, else the rows
    /// whose checkbox differs from the review's choice.
    void refreshRows(const UninstallReview& review, const UninstallSheetContext& context);
    CheckRowsView* makeRows(FormSection* section, std::vector<CheckRowText> rows);
    void confirmForceQuit();
    bool isRunning() const;

    ApplicationsFeature& applications_;
    const CleanupFeature& cleanup_;
    HelperFeature& helper_;
    const MapToolsFeature& mapTools_;
    const FeatureServices& services_;
    ApplicationsCommands commands_;
    QVBoxLayout* contentLayout_;
    QWidget* content_ = nullptr;
    std::vector<CheckRowsView*> lists_;
    CheckRowsView* appRows_ = nullptr;
    /// The leftovers' lists, each with its members (indexes into the review's leftovers).
    std::vector<std::pair<CheckRowsView*, std::vector<std::size_t>>> leftoverLists_;
    /// What the leftovers' rows were made from besides the choice.
    struct RowInputs {
        std::vector<uninstaller::Leftover> leftovers;
        std::unordered_map<std::string, cleanup::CleanupProblem> problems;
        bool helperCanVouch = false;
        std::optional<app_evidence::AppIdentity> identity;
        node_model::SizeMode mode = node_model::SizeMode::allocated;
        const rules::PathContext* context = nullptr;
        friend bool operator==(const RowInputs&, const RowInputs&) = default;
    };
    bool sameRowInputs(const UninstallReview& review, const UninstallSheetContext& context) const;
    RowInputs rowInputs_;
    std::optional<UninstallListText> builtOutline_;
    QWidget* openApp_ = nullptr;
    std::optional<SheetFooter> footer_;
    QPushButton* cancel_;
    QPushButton* move_;
    QPushButton* stop_;
    QPushButton* putBack_;
    QPushButton* done_;
    QPointer<QMessageBox> confirmation_;
    // What the content was built from: it is built again only when this changes.
    std::string built_;
    std::string builtHeader_;
    QWidget* header_ = nullptr;
};

}  // namespace app
