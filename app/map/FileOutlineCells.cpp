/*
 * Holds the fixed facts about the outline's columns, a tree view that turns some keys into
 * callbacks, and a delegate that paints a fraction as a bar. The column functions depend on the
 * enum: names and titles are chosen by a switch, widths and sort orders by position in a table.
 * The delegate takes its number from the model through the share role, so it needs no access to
 * the document.
 */
#include "app/map/FileOutlineCells.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "support/Translation.h"

namespace app {

std::string_view rawValue(OutlineColumn column) {
    switch (column) {
        case OutlineColumn::name:
            return "name";
        case OutlineColumn::size:
            return "size";
        case OutlineColumn::share:
            return "share";
        case OutlineColumn::explanation:
            return "explanation";
    }
    return "name";
}

// Asks rawValue about each listed column, so the identifiers are spelled in one place only. The
// match is exact and case-sensitive, and an empty string finds nothing.
std::optional<OutlineColumn> outlineColumnFromRaw(std::string_view raw) {
    for (auto column : allOutlineColumns)
        if (rawValue(column) == raw) return column;
    return std::nullopt;
}

std::string title(OutlineColumn column) {
    switch (column) {
        case OutlineColumn::name:
            return support::trText("Map", "Name");
        case OutlineColumn::size:
            return support::trText("Map", "Size");
        case OutlineColumn::share:
            //: The list's column of each item's share of its folder.
            return support::trText("Map", "Share");
        case OutlineColumn::explanation:
            return support::trText("Map", "Explained by");
    }
    return support::trText("Map", "Name");
}

const OutlineColumnSpec& spec(OutlineColumn column) {
    // Rows follow the enumerators' order, because the cast value is the index: share is 2 and gets
    // the minimum 36, the width 40 and no sort order. A column added or moved in the enum needs
    // the same change here.
    static const OutlineColumnSpec specs[] = {
        {110, 170, Qt::AscendingOrder, Qt::AlignLeft | Qt::AlignVCenter},
        {64, 72, Qt::DescendingOrder, Qt::AlignRight | Qt::AlignVCenter},
        {36, 40, std::nullopt, Qt::AlignLeft | Qt::AlignVCenter},
        {70, 140, std::nullopt, Qt::AlignLeft | Qt::AlignVCenter},
    };
    return specs[static_cast<int>(column)];
}

KeyboardOutlineView::KeyboardOutlineView(QWidget* parent) : QTreeView(parent) {
    setExpandsOnDoubleClick(false);
    setIndentation(12);
    setAlternatingRowColors(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

void KeyboardOutlineView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The key is accepted even when no callback is set, so neither the tree view nor a parent
        // acts on it.
        if (onReturn) onReturn();
        event->accept();
        return;
    }
    // Space counts only without modifiers (a keypad Space carries the keypad flag, so it passes on).
    if (key == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (onSpace) onSpace();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ShareDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Clearing has to follow initStyleOption, which fills in the text and icon from the index.
    // What remains is the cell's background, drawn by the style with its selection.
    background.text.clear();
    background.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const double share = std::clamp(index.data(shareRole).toDouble(), 0.0, 1.0);
    const QRectF track = QRectF(option.rect).adjusted(4, 0, -8, 0);
    // For a cell 40 wide and 20 high at the origin, the track runs from 4 to 32 and the bar from 7
    // to 13; a share of 0.5 fills 14 of its 28.
    const double height = std::min(6.0, track.height());
    const QRectF bar(track.left(), track.center().y() - height / 2, track.width(), height);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor secondary = option.palette.color(QPalette::PlaceholderText);
    QColor empty = secondary;
    empty.setAlphaF(0.2f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(empty);
    painter->drawRoundedRect(bar, height / 2, height / 2);
    if (share > 0) {
        painter->setBrush(secondary);
        painter->drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * share, bar.height()), height / 2,
                                 height / 2);
    }
    painter->restore();
}

}  // namespace app

#include "moc_FileOutlineCells.cpp"
