#pragma once
// Rows with a checkbox that can run to thousands (an uninstall's leftovers): a model of plain row
// texts, a delegate that paints each row as a form row looks (the checkbox without text, the title,
// the path and detail lines, the size at the trailing edge) and a list as tall as its rows, so that
// the form around it scrolls. Only the rows on screen are painted, and a changed row repaints alone.
// A row that cannot change greys its texts and its checkbox; its context menu stays.

#include <QAbstractListModel>
#include <QMenu>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/applications/UninstallSheetPresenter.h"

namespace app {

class CheckRowsModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CheckRowsModel(QObject* parent = nullptr);
    /// Replaces every row.
    void reset(std::vector<CheckRowText> rows);
    /// Replaces one row; repaints it only when it differs.
    void setRow(int row, CheckRowText text);
    const CheckRowText& text(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    const std::vector<CheckRowText>& rows() const { return rows_; }
    /// The row choosing `id`, or -1.
    int rowOf(const std::string& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    /// A row's detail line came or went: the rows' height changed.
    void heightChanged();

private:
    std::vector<CheckRowText> rows_;
    std::unordered_map<std::string, int> ids_;
};

class CheckRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CheckRowDelegate(QObject* parent = nullptr);
    /// The height of a row, with or without its detail line and the separator above it.
    int rowHeight(const CheckRowText& text, bool first, const QFont& font) const;
    /// Where the checkbox of a row drawn in `rect` is.
    QRect checkRect(const QRect& rect, bool first, const QWidget* widget) const;
    /// Where the value of a row drawn in `rect` is.
    QRect valueRect(const CheckRowText& text, const QRect& rect, bool first, const QFont& font) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override {
        return false;
    }
};

/// A list of check rows as tall as its rows: it never scrolls by itself, the form around it does.
/// A click on a checkbox, or Space on the current row, asks for the other state; the row shows the
/// state its model is given.
class CheckRowsView final : public QTreeView {
    Q_OBJECT
public:
    explicit CheckRowsView(QWidget* parent = nullptr);
    CheckRowsModel* rowsModel() const { return model_; }
    CheckRowDelegate* rowDelegate() const { return delegate_; }
    /// The checkbox of a row, in the viewport's coordinates.
    QRect checkRect(int row) const;
    /// The last context menu opened (tests look at it).
    QMenu* lastMenu() const { return menu_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void choiceChanged(const std::string& id, bool isOn);
    void showRequested(const std::string& id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void toggle(int row);
    void heightChanged();

    CheckRowsModel* model_;
    CheckRowDelegate* delegate_;
    mutable int height_ = -1;
    int pressed_ = -1;
    QPointer<QMenu> menu_;
};

}  // namespace app
