#pragma once
// The foot of a review sheet (a cleanup's and an uninstall's): under the sheet's content, a divider
// over one bar with the status of the run and the sheet's buttons, each named for the tests that
// find it.

#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace app {

/// A divider over a bar ("buttonBar") with the status (a spinner while waiting, a warning symbol on
/// a failure, and up to two lines of text, "status") and the buttons Put Back ("putBack"), Cancel
/// ("cancel"), the main action, Stop ("stop") and Done ("done"), none of them the default yet.
class SheetFooter {
public:
    struct Titles {
        QString putBack;
        QString cancel;
        QString main;
        QString stop;
        QString done;
    };
    /// Where Put Back stands: first in the bar, or after the status.
    enum class PutBack { first, afterStatus };
    /// What the status shows: nothing, a text alone, a text while waiting, a failure.
    enum class Status { none, text, waiting, failed };

    /// Lays the sheet out as a column: a content area (`content()`, to be filled) that takes the
    /// room, then the divider and the bar; `mainName` is the main button's object name.
    SheetFooter(QWidget* sheet, const Titles& titles, const QString& mainName, PutBack place);

    /// The layout of the sheet's content, above the foot.
    QVBoxLayout* content() const { return content_; }

    /// Shows the status: the spinner while waiting, the symbol on a failure, the text but for none.
    void showStatus(Status status, const QString& text);

    QPushButton* putBack() const { return putBack_; }
    QPushButton* cancel() const { return cancel_; }
    QPushButton* main() const { return main_; }
    QPushButton* stop() const { return stop_; }
    QPushButton* done() const { return done_; }

private:
    QVBoxLayout* content_;
    QProgressBar* spinner_;
    QLabel* symbol_;
    QLabel* text_;
    QPushButton* putBack_;
    QPushButton* cancel_;
    QPushButton* main_;
    QPushButton* stop_;
    QPushButton* done_;
};

}  // namespace app
