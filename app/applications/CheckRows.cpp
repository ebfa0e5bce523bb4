/*
 * Draws and runs a flat list of checkbox rows, each with a title, a path, an optional detail and
 * an optional value at the right. The model holds the row texts and an index from id to row; the
 * delegate turns a row's text and position into the rectangles used both for painting and for hit
 * tests. The view reports its height as the sum of the rows' heights, which it caches until the
 * model is reset or a row gains or loses its detail line. A click or Space never changes the model
 * here: the view emits the wanted choice with the row's id, and a changed row comes back through
 * `setRow` or `reset`.
 */
#include "app/applications/CheckRows.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>

#include "app/core/FormKit.h"

namespace app {

namespace {

/// The row's margins, the space between the checkbox, the texts and the value, and between lines.
constexpr int sideMargin = 12;
constexpr int verticalMargin = 6;
constexpr int checkSpacing = 8;
constexpr int valueSpacing = 12;
constexpr int lineSpacing = 2;
/// The separator above every row but the first: its line and the space around it.
constexpr int separator = 9;
// The line sits 4 pixels into the separator's 9, which leaves four pixels above it and four below.
constexpr int separatorLine = 4;

// `base` is also the cache key; the line heights include two extra pixels over the font's own line
// spacing.
struct Fonts {
    QFont base, path, value;
    int baseLine = 0, pathLine = 0;
};

/// The fonts of a row for the view's font, made once per font: a list can hold thousands of rows.
const Fonts& fontsFor(const QFont& base) {
    // There is one entry per thread. The reference handed out points at it, so a later call with a
    // different font overwrites what an earlier caller still holds.
    static thread_local Fonts fonts;
    static thread_local bool made = false;
    if (!made || fonts.base != base) {
        fonts.base = base;
        fonts.path = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fonts.path.setPointSizeF(base.pointSizeF() * 0.92);
        fonts.value = base;
        // The system font's digits are tabular already; keep its family, ask for fixed-pitch digits.
        fonts.value.setStyleHint(base.styleHint(), QFont::PreferMatch);
        fonts.baseLine = QFontMetrics(fonts.base).lineSpacing() + 2;
        fonts.pathLine = QFontMetrics(fonts.path).lineSpacing() + 2;
        made = true;
    }
    return fonts;
}

// Without a widget there is no style to ask, so a 16 by 16 square stands in.
QSize indicatorSize(const QWidget* widget) {
    const QStyle* style = widget ? widget->style() : nullptr;
    if (!style) return {16, 16};
    return {style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget),
            style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget)};
}

// The y of the title's line. For a row whose rectangle starts at 100 it is 106 when the row is the
// first and 115 otherwise, because later rows carry the separator inside their own rectangle.
int top(const QRect& rect, bool first) {
    return rect.top() + (first ? 0 : separator) + verticalMargin;
}

}  // namespace

// ---- the model ----

CheckRowsModel::CheckRowsModel(QObject* parent) : QAbstractListModel(parent) {}

// Rebuilds the id index along with the rows, inside the reset, so nobody sees one without the
// other. If an id occurs twice, `emplace` keeps its first row.
void CheckRowsModel::reset(std::vector<CheckRowText> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    ids_.clear();
    ids_.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) ids_.emplace(rows_[i].id, static_cast<int>(i));
    endResetModel();
}

// `row` must be a valid row, as it is not checked. An equal text returns early, so nothing is
// repainted or laid out again.
void CheckRowsModel::setRow(int row, CheckRowText text) {
    auto& shown = rows_[static_cast<std::size_t>(row)];
    if (shown == text) return;
    // True when the detail line appears and also when it goes away. Other text changes leave the
    // height alone, since each text takes exactly one line. It has to be worked out before the
    // move below replaces the old text.
    const bool taller = shown.detail.empty() != text.detail.empty();
    if (shown.id != text.id) {
        ids_.erase(shown.id);
        ids_[text.id] = row;
    }
    shown = std::move(text);
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at);
    // `dataChanged` only repaints the row; this second signal makes the view drop its cached
    // height.
    if (taller) Q_EMIT heightChanged();
}

// Gives -1 for an id that is not in the list.
int CheckRowsModel::rowOf(const std::string& id) const {
    auto found = ids_.find(id);
    return found == ids_.end() ? -1 : found->second;
}

// The list is flat: only the invalid root index has rows beneath it.
int CheckRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// These roles serve Qt and accessibility; the delegate does not use them for painting but reads
// the row through `text()`.
QVariant CheckRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const CheckRowText& row = text(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return qtext(row.title);
        case Qt::AccessibleTextRole:
            // The checkbox has no text of its own: its name is the row's label.
            return qtext(row.label);
        case Qt::AccessibleDescriptionRole:
            if (row.detail.empty()) return qtext(row.path);
            // Both values go into one `arg` call, so a path that itself contains "%2" is not taken
            // for a placeholder.
            return QCoreApplication::translate("Applications", "%1, %2").arg(qtext(row.path), qtext(row.detail));
        case Qt::CheckStateRole:
            return row.isOn ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
    }
}

Qt::ItemFlags CheckRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // A blocked row stays enabled (its context menu opens); only its checkbox cannot change.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (text(index.row()).enabled) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// ---- the delegate ----

CheckRowDelegate::CheckRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Must add up the same pieces that `paint` steps through. With a title line of 19 and a path line
// of 17, a first row without detail is 6 + 19 + 2 + 17 + 6 = 50 high; a later row with a detail
// adds 9 for the separator and 2 + 19 for the line, giving 80.
int CheckRowDelegate::rowHeight(const CheckRowText& text, bool first, const QFont& font) const {
    const Fonts& fonts = fontsFor(font);
    int texts = fonts.baseLine + lineSpacing + fonts.pathLine;
    if (!text.detail.empty()) texts += lineSpacing + fonts.baseLine;
    return (first ? 0 : separator) + verticalMargin + texts + verticalMargin;
}

QRect CheckRowDelegate::checkRect(const QRect& rect, bool first, const QWidget* widget) const {
    const QSize size = indicatorSize(widget);
    // Level with the title's line.
    const int line = widget ? fontsFor(widget->font()).baseLine : size.height();
    // Centres the box on the title's line: a 16-pixel box on a 19-pixel line moves down by 1. A
    // box taller than the line stays at the line's top instead of rising above it.
    return {rect.left() + sideMargin, top(rect, first) + qMax(0, (line - size.height()) / 2), size.width(),
            size.height()};
}

QRect CheckRowDelegate::valueRect(const CheckRowText& text, const QRect& rect, bool first, const QFont& font) const {
    const Fonts& fonts = fontsFor(font);
    const int width = QFontMetrics(fonts.value).horizontalAdvance(qtext(text.value.text)) + 2;
    // `QRect::right()` is the last pixel inside, hence the + 1. In a row from 0 to 299, a value 50
    // wide starts at 238 and ends at 287, which is 12 short of the edge.
    return {rect.right() - sideMargin - width + 1, top(rect, first), width, fonts.baseLine};
}

QSize CheckRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const CheckRowsModel*>(index.model());
    if (!model) return {};
    return {option.rect.width(), rowHeight(model->text(index.row()), index.row() == 0, option.font)};
}

// The checkbox and the value are placed first, and the texts then share the width left between
// them.
void CheckRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const CheckRowsModel*>(index.model());
    if (!model) return;
    const CheckRowText& row = model->text(index.row());
    const bool first = index.row() == 0;
    const Fonts& fonts = fontsFor(option.font);
    const QPalette& palette = option.palette;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    const QRect rect = option.rect;
    // A row that cannot change looks as a disabled one does.
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::WindowText);
    const QColor primary = row.enabled ? palette.color(QPalette::Active, QPalette::WindowText) : disabled;
    const QColor secondary = row.enabled ? palette.color(QPalette::Active, QPalette::PlaceholderText) : disabled;
    painter->save();

    if (!first) {
        // The form's separator between rows.
        painter->setPen(disabled);
        painter->drawLine(rect.left(), rect.top() + separatorLine, rect.right(), rect.top() + separatorLine);
    }

    const QRect check = checkRect(rect, first, widget);
    if (style) {
        QStyleOptionButton box;
        box.initFrom(widget);
        box.rect = check;
        box.palette = palette;
        // `initFrom` copies the state of the whole view, so it is cleared and built again from
        // this row.
        box.state = QStyle::State_None;
        if (row.enabled) box.state |= QStyle::State_Enabled;
        if (widget && widget->isActiveWindow()) box.state |= QStyle::State_Active;
        box.state |= row.isOn ? QStyle::State_On : QStyle::State_Off;
        if ((option.state & QStyle::State_HasFocus) && row.enabled) box.state |= QStyle::State_HasFocus;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Only the common `QStyleOption` part is copied, because the item's option and the
            // focus option are different types; the rectangle is then narrowed to the checkbox.
            // The frame is drawn for a blocked row too, so the keyboard position stays visible.
            focus.QStyleOption::operator=(option);
            focus.rect = check.adjusted(-2, -2, 2, 2);
            focus.backgroundColor = palette.color(QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }

    const int left = check.right() + 1 + checkSpacing;
    int right = rect.right() - sideMargin;
    if (!row.value.text.empty()) {
        const QRect value = valueRect(row, rect, first, option.font);
        painter->setFont(fonts.value);
        // The value keeps its colour in a row that cannot change, as the size column does.
        painter->setPen(
            palette.color(QPalette::Active, row.value.secondary ? QPalette::PlaceholderText : QPalette::WindowText));
        painter->drawText(value, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, qtext(row.value.text));
        // The texts end 12 pixels before the value: a value starting at 238 lets them run to 226.
        // From a left edge of 36 that leaves 191 pixels.
        right = value.left() - valueSpacing;
    }
    // In a very narrow view the edges can cross; the width then stops at zero.
    const int width = qMax(0, right - left + 1);
    int y = top(rect, first);
    // Each call draws one line and moves `y` past it, so the order of the calls below is the order
    // on screen.
    auto line = [&](const std::string& text, const QFont& font, int height, const QColor& colour) {
        painter->setFont(font);
        painter->setPen(colour);
        // Qt elides at grapheme boundaries, so no character is cut in two.
        const QString shown = QFontMetrics(font).elidedText(qtext(text), Qt::ElideMiddle, width);
        painter->drawText(QRect(left, y, width, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        y += height + lineSpacing;
    };
    line(row.title, fonts.base, fonts.baseLine, primary);
    line(row.path, fonts.path, fonts.pathLine, secondary);
    if (!row.detail.empty()) line(row.detail, fonts.base, fonts.baseLine, secondary);
    painter->restore();
}

bool CheckRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    const auto* model = qobject_cast<const CheckRowsModel*>(index.model());
    if (!model || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const CheckRowText& row = model->text(index.row());
    const bool first = index.row() == 0;
    const Fonts& fonts = fontsFor(option.font);
    // The value's note over the value; the whole path or detail over their (elided) lines.
    QString tip;
    // Counted from the top of the title's line. With lines of 19 and 17, the path answers from 19
    // to 37 and the detail from 38 on, each taking in the gap above it. The value is tested first
    // because it shares the title's line; the title itself has no tip.
    const int y = event->pos().y() - top(option.rect, first);
    if (!row.value.text.empty() && valueRect(row, option.rect, first, option.font).contains(event->pos()))
        tip = qtext(row.valueTooltip);
    else if (y >= fonts.baseLine && y < fonts.baseLine + lineSpacing + fonts.pathLine)
        tip = qtext(row.path);
    else if (y >= fonts.baseLine + lineSpacing + fonts.pathLine && !row.detail.empty())
        tip = qtext(row.detail);
    // Hides a tip left over from another part of the row, and still counts the event as handled.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

// ---- the view ----

CheckRowsView::CheckRowsView(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("checkRows"));
    // The view is the parent of both and so deletes them; `setModel` and `setItemDelegate` take no
    // ownership.
    model_ = new CheckRowsModel(this);
    delegate_ = new CheckRowDelegate(this);
    setModel(model_);
    setItemDelegate(delegate_);
    setUpFormRows(this);
    setIndentation(0);
    setMouseTracking(false);
    header()->setStretchLastSection(true);
    connect(model_, &QAbstractItemModel::modelReset, this, &CheckRowsView::heightChanged);
    connect(model_, &CheckRowsModel::heightChanged, this, &CheckRowsView::heightChanged);
}

// In the viewport's coordinates, from the same delegate geometry that paints the box, so clicks
// match what is drawn.
QRect CheckRowsView::checkRect(int row) const {
    const QModelIndex index = model_->index(row);
    return delegate_->checkRect(visualRect(index), row == 0, this);
}

// The width does not matter because texts are elided, never wrapped. A negative `height_` means
// the sum must be made again; an empty list gives 0.
int CheckRowsView::heightForWidth(int) const {
    if (height_ < 0) {
        int height = 0;
        const QFont& base = font();
        const auto& rows = model_->rows();
        for (std::size_t i = 0; i < rows.size(); ++i) height += delegate_->rowHeight(rows[i], i == 0, base);
        height_ = height;
    }
    return height_;
}

QSize CheckRowsView::sizeHint() const {
    const int width = qMax(200, this->width());
    return {width, heightForWidth(width)};
}

QSize CheckRowsView::minimumSizeHint() const {
    return {100, 0};
}

void CheckRowsView::heightChanged() {
    // Cleared before `updateGeometry`, so the layout's next question gets a fresh sum.
    height_ = -1;
    updateGeometry();
}

void CheckRowsView::toggle(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    // This refers into the model's rows, which a receiver of the signal may replace; that is why
    // the id is copied before emitting.
    const CheckRowText& text = model_->text(row);
    if (!text.enabled) return;
    // The row keeps showing the model's state; the review answers with the new one (or not).
    const std::string id = text.id;
    Q_EMIT choiceChanged(id, !text.isOn);
}

// Only plain Space toggles the current row; with a modifier, or without a current row, the key
// goes to the base class.
void CheckRowsView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        toggle(currentIndex().row());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CheckRowsView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Forgets an earlier press first, so that only a press on a checkbox arms the release.
    pressed_ = -1;
    if (event->button() == Qt::LeftButton && index.isValid()) {
        // The base class does not see a left click on a row, so the focus and the current row are
        // set here.
        setFocus(Qt::MouseFocusReason);
        setCurrentIndex(index);
        // The target is the box plus 2 pixels on each side, so a 16-pixel box accepts clicks over
        // 20 by 20. The release tests the same area.
        if (checkRect(index.row()).adjusted(-2, -2, 2, 2).contains(event->position().toPoint())) pressed_ = index.row();
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void CheckRowsView::mouseReleaseEvent(QMouseEvent* event) {
    // Disarmed whatever happens next. The toggle needs the release over the same row's checkbox,
    // so dragging away cancels it.
    const int pressed = std::exchange(pressed_, -1);
    if (event->button() == Qt::LeftButton && pressed >= 0 &&
        checkRect(pressed).adjusted(-2, -2, 2, 2).contains(event->position().toPoint())) {
        toggle(pressed);
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

// Qt sends this event in place of the second press; handling it as a press arms the release that
// follows.
void CheckRowsView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second click on a checkbox is a click of its own.
    mousePressEvent(event);
}

void CheckRowsView::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse's menu comes with the viewport's coordinates; the keyboard's opens on the current row.
    const QModelIndex index = event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    // Nothing to show on empty space.
    if (!index.isValid()) return;
    setCurrentIndex(index);
    // A copy, because `popup` returns at once and the rows may change while the menu is open.
    const std::string id = model_->text(index.row()).id;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("checkRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QCoreApplication::translate("Applications", "Show in Files")), &QAction::triggered, this,
            [this, id] { Q_EMIT showRequested(id); });
    menu_ = menu;
    menu->popup(event->globalPos());
    event->accept();
}

void CheckRowsView::wheelEvent(QWheelEvent* event) {
    // The form around the rows scrolls.
    event->ignore();
}

// Also reached from the mouse press and the context menu, which both set the current index.
void CheckRowsView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    keepRowInSight(this, current);
}

}  // namespace app

#include "moc_CheckRows.cpp"
