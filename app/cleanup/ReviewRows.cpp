/*
 * Holds the rows of a review list, paints and measures them, and makes the tree view as tall as
 * its open rows. Rows enter through setRows, which resets the model; a group's rows are made by
 * the stored callback when something first asks for their count or text. The delegate's rowHeight
 * and paint work out the same text widths and paddings separately, so a change to one needs the
 * same change in the other. The view sums rowHeight over the rows in heightForWidth and keeps the
 * sum per width until a group opens or closes or the model is reset.
 */
#include "app/cleanup/ReviewRows.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStringList>
#include <QWheelEvent>

#include "app/core/FormKit.h"

namespace app {

namespace {

// The internal id of a top-level index. A child index carries its group's row plus 1, so a child
// of row 0 has id 1 and is not taken for a top-level row.
constexpr quintptr topLevel = 0;
/// Space between texts in a row, between the texts and the value, and around a separator.
constexpr int textSpacing = 1;
constexpr int valueSpacing = 8;
// The line is drawn at offset 7 of these 15 pixels, which leaves 7 pixels above it and 7 below.
constexpr int separatorPadding = 15;
constexpr int separatorLine = 7;
constexpr int firstChildPadding = 4;
constexpr int childPadding = 6;

int lineHeight(const QFont& font) {
    return QFontMetrics(font).lineSpacing() + 2;
}

}  // namespace

// The model.

ReviewRowsModel::ReviewRowsModel(QObject* parent) : QAbstractItemModel(parent) {}

// Made children go with the old nodes, so a reference got from text() must not be kept past this
// call. An empty makeChildren is allowed: groups then have no rows.
void ReviewRowsModel::reset(std::vector<Top> rows, MakeChildren makeChildren) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(rows.size());
    // Children start as nullopt, which means "not made yet" and differs from a made but empty
    // list.
    for (auto& row : rows) rows_.push_back(Node{std::move(row), std::nullopt});
    makeChildren_ = std::move(makeChildren);
    endResetModel();
}

// Fills the cache of one top-level row on first use. It is const because the model's const queries
// call it, hence the mutable members. The row must be within rows_; nothing here checks it.
const std::vector<ReviewRowText>& ReviewRowsModel::childrenOf(int row) const {
    const Node& node = rows_[static_cast<std::size_t>(row)];
    if (!node.children) {
        // Set before the callback runs, so a single row or a missing callback leaves an empty list
        // and is not tried again.
        node.children.emplace();
        if (node.top.isGroup && makeChildren_) {
            *node.children = makeChildren_(row);
            ++made_;
        }
    }
    return *node.children;
}

// Needs a valid index of this model: neither the row nor the id is checked. For a child, the id
// minus 1 is the group's row.
const ReviewRowText& ReviewRowsModel::text(const QModelIndex& index) const {
    if (index.internalId() == topLevel) return rows_[static_cast<std::size_t>(index.row())].top.text;
    return childrenOf(static_cast<int>(index.internalId() - 1))[static_cast<std::size_t>(index.row())];
}

// False for an invalid index and for children, so callers can pass the result of indexAt or
// currentIndex unchecked.
bool ReviewRowsModel::isGroup(const QModelIndex& index) const {
    return index.isValid() && index.internalId() == topLevel &&
           rows_[static_cast<std::size_t>(index.row())].top.isGroup;
}

QModelIndex ReviewRowsModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return row < static_cast<int>(rows_.size()) ? createIndex(row, 0, topLevel) : QModelIndex();
    // The bounds check needs the number of children, so asking for a child index makes the group's
    // rows.
    if (!isGroup(parent) || row >= static_cast<int>(childrenOf(parent.row()).size())) return {};
    return createIndex(row, 0, static_cast<quintptr>(parent.row()) + 1);
}

// The id alone gives the parent: a child with id 3 belongs to top-level row 2. No lookup is
// needed, and the children need not be made.
QModelIndex ReviewRowsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == topLevel) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, topLevel);
}

int ReviewRowsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(rows_.size());
    if (!isGroup(parent)) return 0;
    return static_cast<int>(childrenOf(parent.row()).size());
}

int ReviewRowsModel::columnCount(const QModelIndex&) const {
    return 1;
}

// Answering from the children's count would run the callback for each closed group the view asks
// about. The price is that a group reports children even if its callback returns none.
bool ReviewRowsModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return !rows_.empty();
    // A group has rows without making them.
    return isGroup(parent);
}

QVariant ReviewRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const ReviewRowText& row = text(index);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return row.title;
        // Title and subtitles are elided when painted, so the tooltip gives them in full. The note
        // is left out: it wraps instead of being cut.
        case Qt::ToolTipRole: {
            QStringList lines{row.title};
            for (const auto& subtitle : row.subtitles)
                if (!subtitle.text.isEmpty()) lines << subtitle.text;
            return lines.join(QLatin1Char('\n'));
        }
        // Joins what the title does not say, skipping empty texts: a subtitle "12 files" and a
        // value "3 MB" give "12 files, 3 MB".
        case Qt::AccessibleDescriptionRole: {
            QStringList parts;
            for (const auto& subtitle : row.subtitles)
                if (!subtitle.text.isEmpty()) parts << subtitle.text;
            if (!row.note.isEmpty()) parts << row.note;
            if (!row.value.isEmpty()) parts << row.value;
            return parts.join(QStringLiteral(", "));
        }
        default:
            return {};
    }
}

// The delegate.

ReviewRowDelegate::ReviewRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Must run before noteHeight or valueWidth, which read fonts_ without checking it; rowHeight and
// paint both call it first.
const ReviewRowDelegate::Fonts& ReviewRowDelegate::fontsFor(const QFont& base) const {
    if (!fonts_ || fonts_->base != base) {
        Fonts fonts;
        fonts.base = base;
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fonts.path = fixed;
        fonts.path.setPointSizeF(base.pointSizeF() * 0.92);
        fonts.monospaced = fonts.path;
        fonts.caption = base;
        fonts.caption.setPointSizeF(base.pointSizeF() * 0.85);
        fonts.baseLine = lineHeight(fonts.base);
        fonts.pathLine = lineHeight(fonts.path);
        fonts.monospacedLine = lineHeight(fonts.monospaced);
        fonts.captionLine = lineHeight(fonts.caption);
        fonts.valueBox = QFontMetrics(fonts.base).height();
        fonts_ = fonts;
        // The kept heights and widths were measured with the old fonts, so they go when the base
        // font changes.
        noteHeights_.clear();
        valueWidths_.clear();
    }
    return *fonts_;
}

// The space above a row's texts: none for the first top-level row, 15 pixels with the separator
// for later ones, 4 for a group's first child and 6 for its others.
int ReviewRowDelegate::topPadding(const QModelIndex& index) const {
    if (!index.parent().isValid()) return index.row() > 0 ? separatorPadding : 0;
    return index.row() > 0 ? childPadding : firstChildPadding;
}

// Only groups leave room for the arrow; single rows and children start their texts at the left
// edge.
int ReviewRowDelegate::textLeft(const QModelIndex& index) const {
    const auto* model = qobject_cast<const ReviewRowsModel*>(index.model());
    return model && model->isGroup(index) ? arrowWidth : 0;
}

int ReviewRowDelegate::noteHeight(const QString& note, int width) const {
    auto& byWidth = noteHeights_[note];
    auto found = byWidth.constFind(width);
    if (found != byWidth.constEnd()) return *found;
    // The rectangle is made very tall so that only the width limits the wrapping, and at least 1
    // pixel wide for rows with no room left.
    const QRect bounds =
        QFontMetrics(fonts_->caption)
            .boundingRect(QRect(0, 0, qMax(1, width), 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, note);
    byWidth.insert(width, bounds.height());
    return bounds.height();
}

int ReviewRowDelegate::valueWidth(const QString& value) const {
    auto found = valueWidths_.constFind(value);
    if (found != valueWidths_.constEnd()) return *found;
    const int width = QFontMetrics(fonts_->base).horizontalAdvance(value);
    valueWidths_.insert(value, width);
    return width;
}

// Adds up the lines exactly as paint sets them out, with textSpacing between them. Subtitles count
// even when their text is empty, because paint advances past them too.
int ReviewRowDelegate::rowHeight(const QModelIndex& index, int width, const QFont& font) const {
    const auto* model = qobject_cast<const ReviewRowsModel*>(index.model());
    if (!model) return 0;
    const Fonts& fonts = fontsFor(font);
    const ReviewRowText& row = model->text(index);
    int texts = row.titleIsPath ? fonts.pathLine : fonts.baseLine;
    for (const auto& subtitle : row.subtitles)
        texts += textSpacing + (subtitle.monospaced ? fonts.monospacedLine : fonts.captionLine);
    if (!row.note.isEmpty()) {
        // The note wraps in what the arrow and the value leave: a group 400 pixels wide with a
        // value of 50 has 400 - 28 - (50 + 8) = 314.
        int textWidth = width - textLeft(index);
        if (!row.value.isEmpty()) textWidth -= valueWidth(row.value) + valueSpacing;
        texts += textSpacing + noteHeight(row.note, qMax(0, textWidth));
    }
    // A path title uses a smaller font, so a row with nothing else is still kept as tall as a line
    // of the base font.
    return topPadding(index) + qMax(texts, fonts.baseLine);
}

QSize ReviewRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    int width = option.rect.width();
    if (const auto* view = qobject_cast<const QTreeView*>(parent())) {
        // The viewport's width is used in place of the option's rectangle, less the indentation
        // for a child, the same reduction heightForWidth makes. Differing widths could wrap a note
        // differently and make the view's height disagree with its rows.
        width = view->viewport()->width();
        if (index.parent().isValid()) width -= view->indentation();
    }
    return {width, rowHeight(index, width, option.font)};
}

void ReviewRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ReviewRowsModel*>(index.model());
    if (!model) return;
    const Fonts& fonts = fontsFor(option.font);
    const ReviewRowText& row = model->text(index);
    const QPalette& palette = option.palette;
    // Colours come from the Active group whatever the row's state, so the texts look the same in
    // an inactive window.
    const QColor primary = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor secondary = palette.color(QPalette::Active, QPalette::PlaceholderText);
    const QRect rect = option.rect;
    painter->save();

    if (!index.parent().isValid() && index.row() > 0) {
        painter->setPen(palette.color(QPalette::Disabled, QPalette::WindowText));
        painter->drawLine(rect.left(), rect.top() + separatorLine, rect.right(), rect.top() + separatorLine);
    }
    const int top = rect.top() + topPadding(index);
    // QRect::bottom() is the last pixel inside, hence the + 1: a row from 100 to 139 with 15 of
    // padding has its content at 115, 25 pixels high.
    const QRect content(rect.left() + textLeft(index), top, rect.width() - textLeft(index), rect.bottom() - top + 1);

    if (model->isGroup(index)) {
        const auto* view = qobject_cast<const QTreeView*>(parent());
        QStyleOption arrow;
        arrow.initFrom(option.widget ? option.widget : nullptr);
        // initFrom fills palette, state and rectangle from the widget, so the arrow's own values
        // have to be set after it.
        arrow.palette = palette;
        arrow.state = QStyle::State_Enabled;
        // Where the form's disclosure button draws its arrow.
        arrow.rect = QRect(rect.left() + 6, top, 12, 23);
        // The open state is the view's, not the model's, and is reached through the delegate's
        // parent. With another kind of parent, the arrow points right.
        const bool open = view && view->isExpanded(index);
        QStyle* style = option.widget ? option.widget->style() : nullptr;
        if (style)
            style->drawPrimitive(open ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight, &arrow, painter,
                                 option.widget);
    }

    int textWidth = content.width();
    if (!row.value.isEmpty()) {
        textWidth -= valueWidth(row.value) + valueSpacing;
        painter->setFont(fonts.base);
        painter->setPen(primary);
        // A one-line label centred in the row.
        const int height = fonts.valueBox;
        const QRect box(content.left(), content.top() + (content.height() - height) / 2, content.width(), height);
        painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, row.value);
    }
    textWidth = qMax(0, textWidth);

    int y = top;
    // Draws one elided line and moves y below it, so the calls must follow the order of the texts;
    // after the last one, y is where the note starts.
    auto line = [&](const QString& text, const QFont& font, int height, const QColor& colour) {
        painter->setFont(font);
        painter->setPen(colour);
        // Qt elides at grapheme boundaries, so no character is cut in two.
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideMiddle, textWidth);
        painter->drawText(QRect(content.left(), y, textWidth, height), Qt::AlignLeft | Qt::AlignVCenter, shown);
        y += height + textSpacing;
    };
    line(row.title, row.titleIsPath ? fonts.path : fonts.base, row.titleIsPath ? fonts.pathLine : fonts.baseLine,
         primary);
    for (const auto& subtitle : row.subtitles) {
        if (subtitle.monospaced)
            line(subtitle.text, fonts.monospaced, fonts.monospacedLine, secondary);
        else
            line(subtitle.text, fonts.caption, fonts.captionLine, secondary);
    }
    if (!row.note.isEmpty()) {
        painter->setFont(fonts.caption);
        painter->setPen(secondary);
        painter->drawText(QRect(content.left(), y, textWidth, noteHeight(row.note, textWidth)),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, row.note);
    }

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        // The frame starts below the padding, so it does not enclose the separator. It is set
        // after the base assignment, which also copies the option's rectangle.
        focus.rect = QRect(rect.left(), top, rect.width(), rect.bottom() - top + 1).adjusted(-2, -2, 2, 1);
        focus.backgroundColor = palette.color(QPalette::Base);
        if (QStyle* style = option.widget ? option.widget->style() : nullptr)
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
    painter->restore();
}

// The view.

ReviewRowsView::ReviewRowsView(QWidget* parent) : QTreeView(parent) {
    model_ = new ReviewRowsModel(this);
    delegate_ = new ReviewRowDelegate(this);
    setModel(model_);
    setItemDelegate(delegate_);
    setUpFormRows(this);
    setIndentation(ReviewRowDelegate::indentation);
    setTextElideMode(Qt::ElideMiddle);
    setAnimated(false);
    // These signals clear the kept heights, since each of them changes which rows are counted.
    connect(this, &QTreeView::expanded, this, &ReviewRowsView::heightChanged);
    connect(this, &QTreeView::collapsed, this, &ReviewRowsView::heightChanged);
    connect(model_, &QAbstractItemModel::modelReset, this, &ReviewRowsView::heightChanged);
}

// Open groups are remembered by title because the reset invalidates indexes and forgets what was
// expanded, so this loop must come first. Titles are not told apart when equal: if one of two
// groups with the same title was open, both open afterwards.
void ReviewRowsView::setRows(std::vector<ReviewRowsModel::Top> rows, ReviewRowsModel::MakeChildren makeChildren) {
    QSet<QString> open;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row, 0);
        if (isExpanded(index)) open.insert(model_->text(index).title);
    }
    model_->reset(std::move(rows), std::move(makeChildren));
    if (open.isEmpty()) return;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row, 0);
        if (model_->isGroup(index) && open.contains(model_->text(index).title)) expand(index);
    }
}

// A row out of range gives an invalid index and does nothing, as does a single row.
void ReviewRowsView::setGroupExpanded(int row, bool expanded) {
    const QModelIndex index = model_->index(row, 0);
    if (model_->isGroup(index)) setExpanded(index, expanded);
}

void ReviewRowsView::expandGroups() {
    for (int row = 0; row < model_->rowCount(); ++row) setGroupExpanded(row, true);
}

// Only open groups are asked for their rows, so measuring does not make the rows of closed ones.
// Children are measured narrower by the indentation, as they are drawn.
int ReviewRowsView::heightForWidth(int width) const {
    auto found = heights_.constFind(width);
    if (found != heights_.constEnd()) return *found;
    int height = 0;
    const QFont& base = font();
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row, 0);
        height += delegate_->rowHeight(index, width, base);
        if (!isExpanded(index)) continue;
        for (int child = 0; child < model_->rowCount(index); ++child)
            height += delegate_->rowHeight(model_->index(child, 0, index), width - indentation(), base);
    }
    heights_.insert(width, height);
    return height;
}

QSize ReviewRowsView::sizeHint() const {
    // Before the first layout the width may be tiny, and notes wrapped to it would ask for a huge
    // height; 200 is the floor.
    const int width = qMax(200, this->width());
    return {width, heightForWidth(width)};
}

QSize ReviewRowsView::minimumSizeHint() const {
    return {100, 0};
}

void ReviewRowsView::heightChanged() {
    heights_.clear();
    updateGeometry();
}

// Only a current group is toggled here. Other keys, and these keys on a single row or with no
// current row, go to QTreeView.
void ReviewRowsView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (model_->isGroup(current)) {
                setExpanded(current, !isExpanded(current));
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    QTreeView::keyPressEvent(event);
}

// A left press within the arrow's 28 pixels toggles the group: offset 27 does, offset 28 goes to
// QTreeView.
void ReviewRowsView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (model_->isGroup(index) && event->button() == Qt::LeftButton &&
        event->position().x() - visualRect(index).left() < ReviewRowDelegate::arrowWidth) {
        // The base class does not see this press, so focus and the current row are set by hand.
        setFocus(Qt::MouseFocusReason);
        setCurrentIndex(index);
        setExpanded(index, !isExpanded(index));
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

// The base class is not called, and an ignored wheel event is passed on by Qt to the parent
// widget.
void ReviewRowsView::wheelEvent(QWheelEvent* event) {
    // The form around the rows scrolls.
    event->ignore();
}

void ReviewRowsView::resizeEvent(QResizeEvent* event) {
    const int oldWidth = event->oldSize().width();
    QTreeView::resizeEvent(event);
    // A change of height alone moves no line break, so it needs no new layout. The kept heights
    // stay, as they are stored by width.
    if (oldWidth != event->size().width()) {
        // Notes wrap anew: every row is measured again.
        scheduleDelayedItemsLayout();
        updateGeometry();
    }
}

void ReviewRowsView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    keepRowInSight(this, current);
}

}  // namespace app

#include "moc_ReviewRows.cpp"
