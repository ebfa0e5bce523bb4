#pragma once
// What the file outline is made of: its four columns, the tree view that takes Return, Enter and
// Space as its own commands, and the delegate that draws the share of the parent folder as a bar.

#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace app {

/// The columns, in their order; the raw values are the columns' identifiers.
enum class OutlineColumn { name, size, share, explanation };
inline constexpr OutlineColumn allOutlineColumns[] = {OutlineColumn::name, OutlineColumn::size, OutlineColumn::share,
                                                      OutlineColumn::explanation};
std::string_view rawValue(OutlineColumn column);
/// None for anything but the four raw values ("Name" is a title, not a raw value).
std::optional<OutlineColumn> outlineColumnFromRaw(std::string_view raw);
/// The column's header, in the user's language.
std::string title(OutlineColumn column);

struct OutlineColumnSpec {
    int minimumWidth;
    int initialWidth;
    /// Only the name (ascending first) and the size (descending first) sort.
    std::optional<Qt::SortOrder> firstOrder;
    Qt::Alignment headerAlignment;
};
const OutlineColumnSpec& spec(OutlineColumn column);

/// The data role of the share cell's fraction (a double from 0 to 1).
inline constexpr int shareRole = Qt::UserRole + 1;

/// A tree view that takes Return and keypad Enter (any modifiers) and Space (no modifiers) as
/// commands, never passing them on; it does not expand on a double click.
class KeyboardOutlineView final : public QTreeView {
    Q_OBJECT
public:
    explicit KeyboardOutlineView(QWidget* parent = nullptr);
    std::function<void()> onSpace;
    std::function<void()> onReturn;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

/// Draws the share as a filled bar in the secondary text colour, 4 in from the left, 8 from the right.
class ShareDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace app
