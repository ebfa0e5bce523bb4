#pragma once
// The uninstall review sheet: a window-modal dialog over the model's open uninstall review, one
// page per phase (checking, ready, running, finished) and a bar of buttons. Every control calls an
// operation of the applications feature; everything shown is read from the model, and a ready
// review's rows are updated in place when only their texts or checkboxes change. While the run is
// under way the sheet cannot be closed, and Escape is Stop.

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <map>
#include <optional>
#include <string>

#include "app/model/AppModel.h"
#include "app/model/UninstallSheetPresenter.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class ElidedLabel;
class FormSection;
class FormView;
class SizeText;

/// A checkbox without text (its accessible name is the row's label), the row's lines and its value.
/// A row that cannot change disables only its checkbox and greys its texts, so that its context
/// menu ("Show in Files") stays.
class CheckRow final : public QWidget {
    Q_OBJECT
public:
    CheckRow(const CheckRowText& text, QWidget* parent = nullptr);
    void setText(const CheckRowText& text);
    const CheckRowText& text() const { return text_; }
    QCheckBox* checkBox() const { return check_; }

Q_SIGNALS:
    void choiceChanged(const std::string& path, bool isOn);
    void showRequested(const std::string& path);

private:
    CheckRowText text_;
    QCheckBox* check_;
    QLabel* title_;
    ElidedLabel* path_;
    ElidedLabel* detail_;
    SizeText* value_;
};

/// The progress of a run: the title, the bar, "N of M", the size moved and the current path.
class UninstallRunningView final : public QWidget {
    Q_OBJECT
public:
    UninstallRunningView(AppModel& model, std::string name, QWidget* parent = nullptr);
    const RunningPresentation& presentation() const { return shown_; }

private:
    void refresh();
    AppModel& model_;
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
    explicit UninstallReviewSheet(AppModel& model, QWidget* parent = nullptr);

    void refresh();
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* moveButton() const { return move_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* putBackButton() const { return putBack_; }
    QPushButton* doneButton() const { return done_; }
    /// The check rows of a ready review by path.
    const std::map<std::string, CheckRow*>& rows() const { return rows_; }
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
    void makeRow(FormSection* section, const CheckRowText& text);
    void confirmForceQuit();
    bool isRunning() const;

    AppModel& model_;
    QVBoxLayout* contentLayout_;
    QWidget* content_ = nullptr;
    std::map<std::string, CheckRow*> rows_;
    QWidget* openApp_ = nullptr;
    QWidget* statusBox_;
    QProgressBar* statusSpinner_;
    QLabel* statusIcon_;
    QLabel* statusText_;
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
    /// Counts the contents built; rows made later belong to the content of their count.
    int generation_ = 0;
    /// Rows made with the list, and per batch after it.
    static constexpr std::size_t firstRows = 60;
    static constexpr std::size_t batchRows = 200;
};

}  // namespace app
