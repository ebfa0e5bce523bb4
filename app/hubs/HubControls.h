#pragma once
// The controls every hub page shares: the selection bar under the table, a notice of the header
// with its link button, the large-file limits' two pickers, and the name cell of a hub table row.

#include <QStyledItemDelegate>
#include <QWidget>

#include "app/core/SidebarItem.h"
#include "app/hubs/HubControlsPresenter.h"
#include "app/hubs/HubValues.h"

class QComboBox;
class QLabel;
class QPushButton;
class QShortcut;

namespace app {

class CleanupFeature;
class HubsFeature;
class ScanFeature;
class SettingsFeature;

/// How many rows are chosen, what they free, and "Review…" (Ctrl+Return).
class HubBar final : public QWidget {
    Q_OBJECT
public:
    /// The shortcut works anywhere in `parent` (the page), or in the bar without one. The context:
    /// the bar's content (the hubs' chosen rows, the scan, the cleanup's review) and opening the review.
    HubBar(const HubPageContext& context, SidebarItem section, QWidget* parent = nullptr);

    void refresh();
    QLabel* headline() const { return headline_; }
    QLabel* caption() const { return caption_; }
    QPushButton* reviewButton() const { return review_; }
    QShortcut* shortcut() const { return shortcut_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    HubPageContext context_;
    SidebarItem section_;
    QLabel* headline_;
    QLabel* caption_;
    QPushButton* review_;
    QShortcut* shortcut_;
};

/// A notice: its symbol, its text wrapping as needed, its link button when it has one that can do
/// something here, and "Refresh" when it offers it.
class HubNoticeRow final : public QWidget {
    Q_OBJECT
public:
    /// The context: the hubs' and the settings' openers, and the tool queries that "Refresh" runs again.
    HubNoticeRow(const HubPageContext& context, HubNotice notice, QWidget* parent = nullptr);

    QLabel* text() const { return text_; }
    /// None when the notice shows no button.
    QPushButton* button() const { return button_; }
    /// "Refresh", asking the page's tools again; none when the notice offers none.
    QPushButton* refreshButton() const { return refresh_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* text_;
    QPushButton* button_ = nullptr;
    QPushButton* refresh_ = nullptr;
};

/// "Minimum Size" and "Not Opened For": choosing one keeps the other.
class LargeFileLimitsPicker final : public QWidget {
    Q_OBJECT
public:
    explicit LargeFileLimitsPicker(HubsFeature& hubs, QWidget* parent = nullptr);

    void refresh();
    QComboBox* sizePicker() const { return size_; }
    QComboBox* yearsPicker() const { return years_; }

private:
    HubsFeature& hubs_;
    QComboBox* size_;
    QComboBox* years_;
    bool refreshing_ = false;
};

/// The name column of a hub table: the title (semibold for a group) elided in the middle, the
/// detail, and the note on at most two lines.
class HubNameCell final : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role { DetailRole = Qt::UserRole + 40, NoteRole, IsGroupRole };
    /// The cell's data for a role of a table model: the title, detail, note, group flag, the
    /// tooltip and one accessible text; an invalid value for other roles.
    static QVariant data(const HubRow& row, int role);

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace app
