#pragma once
// The parts of the item sheet: the verdict box, the actions row, the contents table of a folder
// (its row buttons painted and clicked through a delegate) and the file facts. Each shows the plain
// values of ItemSheetTexts.h; none moves anything: the buttons that remove call `ask`.

#include <QAbstractTableModel>
#include <QFrame>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <memory>

#include "app/item-sheet/ItemSheetTexts.h"

class QLabel;
class QHBoxLayout;
class QFormLayout;
class QMenu;

namespace app {

class ItemSheetFeature;
class MapToolsFeature;
class NodeActions;
class ScanFeature;

/// An icon for one of the sheet's symbol names ("trash", "lock.fill", …); generic where the theme
/// has none.
QIcon itemSheetIcon(std::string_view symbol);
/// The colour of a tone in a palette.
QColor toneColor(Tone tone, const QPalette& palette);
/// A label with its symbol, one line.
QWidget* makeSymbolLabel(const SymbolLabel& label, QWidget* parent);

using AskAction = std::function<void(NodeID)>;

/// What the item is and whether, and how, it may be removed: a rounded box.
class ItemVerdictBox final : public QFrame {
    Q_OBJECT
public:
    explicit ItemVerdictBox(QWidget* parent = nullptr);
    void show(const VerdictBoxContent& content);
    QString detailText() const;

private:
    QWidget* label_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* explanation_ = nullptr;
};

/// The row of buttons under the verdict box.
class ItemSheetActions final : public QWidget {
    Q_OBJECT
public:
    /// `nodes` for "Show in Files".
    ItemSheetActions(ItemSheetFeature& itemSheet, MapToolsFeature& mapTools, NodeActions& nodes, AskAction ask,
                     QWidget* parent = nullptr);
    void show(const ScanDocument& document, NodeID node);

private:
    ItemSheetFeature& itemSheet_;
    MapToolsFeature& mapTools_;
    NodeActions& nodes_;
    AskAction ask_;
    QHBoxLayout* layout_ = nullptr;
};

/// The rows of a folder's contents: at most 2,000, largest first.
class ItemContentsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr std::int64_t rowLimit = 2000;
    enum Column { name, size, kind, safety, action, columns };
    enum Role { nodeRole = Qt::UserRole + 1, cellRole, verdictRole };

    void show(std::shared_ptr<const ScanDocument> document, NodeID node, SizeMode mode, bool busy);
    void setBusy(bool busy);
    std::int64_t notShown() const { return notShown_; }
    const std::vector<ItemRow>& rows() const { return rows_; }
    RowCell cell(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::shared_ptr<const ScanDocument> document_;
    std::vector<ItemRow> rows_;
    /// The rules whose command removes several rows at once: offered once above the table.
    std::vector<const rules::Rule*> sharedCommands_;
    std::vector<std::string> paths_;
    std::int64_t notShown_ = 0;
    bool busy_ = false;
};

/// Paints the contents table's name (with icon), safety and action cells; a click on a row's
/// button asks for that row's node.
class ItemContentsDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    ItemContentsDelegate(AskAction ask, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    /// Where a row's button lies in its cell.
    static QRect buttonRect(const QRect& cell, const QString& title, const QFontMetrics& metrics);

private:
    AskAction ask_;
};

/// A folder's contents: the table, "Empty Folder" over an empty one, and the "… not shown" footer.
class ItemContentsTable final : public QWidget {
    Q_OBJECT
public:
    /// `nodes` for "Show in Files"; the scan's activity makes the sheet busy.
    ItemContentsTable(ItemSheetFeature& itemSheet, MapToolsFeature& mapTools, const ScanFeature& scan,
                      NodeActions& nodes, AskAction ask, QWidget* parent = nullptr);
    void show(std::shared_ptr<const ScanDocument> document, NodeID node);
    QTableView* table() const { return table_; }
    ItemContentsModel* rows() const { return model_.get(); }
    QLabel* footer() const { return footer_; }
    QLabel* emptyLabel() const { return empty_; }
    /// The menu of a row: "Show Details", "Show in Files", "Preview" (the caller owns it).
    QMenu* menuFor(const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openRow(const QModelIndex& index);
    ItemSheetFeature& itemSheet_;
    MapToolsFeature& mapTools_;
    NodeActions& nodes_;
    std::unique_ptr<ItemContentsModel> model_;
    QTableView* table_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* footer_ = nullptr;
    std::int64_t revision_ = -1;
    std::optional<NodeID> node_;
};

/// The sizes, share and date of an item that is not a folder.
class ItemFileFacts final : public QWidget {
    Q_OBJECT
public:
    explicit ItemFileFacts(QWidget* parent = nullptr);
    void show(const ScanDocument& document, NodeID node);

private:
    QFormLayout* form_ = nullptr;
};

}  // namespace app
