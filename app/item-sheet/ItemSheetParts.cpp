/*
 * Builds the widgets of the sheet that describes one scanned item and offers to remove it, filling
 * them with texts and rows worked out elsewhere. Each widget has its own show(), which can be
 * called again for another item and replaces what was there. For a folder, the model turns the
 * document into rows, the delegate paints them and tests clicks on their buttons, and the table
 * joins both to the feature objects. A removal button, in the actions row or in a table row, ends
 * in the ask callback with a node id. The busy state comes from the sheet feature and switches the
 * removal buttons off.
 */
#include "app/item-sheet/ItemSheetParts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/Appearance.h"
#include "app/core/FormKit.h"
#include "app/core/Labels.h"
#include "app/core/NodeActions.h"
#include "app/core/SmallControls.h"
#include "app/core/Symbols.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"

namespace app {

namespace {

// Paths are kept as raw bytes, so they are decoded with the locale's encoding before Qt looks them
// up on disk. Names meant for reading go through shownName() instead.
QString pathText(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

/// The file's icon as the desktop gives it (generic ones under the offscreen platform).
QIcon fileIcon(const std::string& path, bool isFolder) {
    // Made on the first call, when the application already exists, and then kept, because painting
    // asks for an icon for each visible name cell.
    static QFileIconProvider provider;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return provider.icon(isFolder ? QFileIconProvider::Folder : QFileIconProvider::File);
    return provider.icon(QFileInfo(pathText(path)));
}

// Whether the offer removes its item by running a tool's command instead of moving it to the
// Trash. Only a rule offer can: its index points into the analysis items, where the rule names the
// removal method.
bool runsCommand(const ScanDocument& document, const TrashOffer& offer) {
    if (offer.kind != TrashOffer::Kind::rule) return false;
    const auto& items = document.analysis.items();
    // The sign is tested before the cast: a negative index turned into size_t would become a huge
    // number. Callers that get true may then index items() with offer.index without checking
    // again.
    return offer.index >= 0 && static_cast<std::size_t>(offer.index) < items.size() &&
           items[static_cast<std::size_t>(offer.index)].rule->removal.method == rules::RuleRemoval::Method::command;
}

}  // namespace

// Looks for the icon in order: the app's own drawing, the desktop theme, then the style's standard
// pixmap. A symbol found neither among the app's own nor in the table gives a null icon, so a new
// symbol name needs an entry in one of the two.
QIcon itemSheetIcon(std::string_view symbol) {
    struct Entry {
        std::string_view symbol;
        const char* theme;
        QStyle::StandardPixmap fallback;
    };
    static const Entry entries[] = {
        {"trash", "user-trash", QStyle::SP_TrashIcon},
        {"lock.fill", "changes-prevent", QStyle::SP_MessageBoxWarning},
        {"checkmark.circle.fill", "emblem-ok", QStyle::SP_DialogApplyButton},
        {"info.circle.fill", "dialog-information", QStyle::SP_MessageBoxInformation},
        {"hand.raised.fill", "dialog-warning", QStyle::SP_MessageBoxWarning},
        {"gearshape.fill", "preferences-system", QStyle::SP_ComputerIcon},
        {"questionmark.circle", "help-about", QStyle::SP_MessageBoxQuestion},
        {"questionmark.folder", "folder", QStyle::SP_DirIcon},
        {"folder", "folder", QStyle::SP_DirIcon},
        {"arrow.uturn.backward.circle", "edit-undo", QStyle::SP_ArrowBack},
        {"exclamationmark.triangle", "dialog-warning", QStyle::SP_MessageBoxWarning},
    };
    if (hasOwnSymbol(symbol)) return symbolIcon(symbol);
    // The first match decides. For "trash" the theme is asked for "user-trash", and only if it has
    // no such icon does the style's SP_TrashIcon stand in.
    for (const auto& entry : entries) {
        if (entry.symbol != symbol) continue;
        const QString name = QString::fromLatin1(entry.theme);
        if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
        return QApplication::style()->standardIcon(entry.fallback);
    }
    return {};
}

// Green, blue and orange have two shades each, chosen by how light the palette's window colour is:
// below 0.5 counts as dark and takes the brighter shade. The other tones come straight from the
// palette and follow it by themselves.
QColor toneColor(Tone tone, const QPalette& palette) {
    const bool dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    switch (tone) {
        case Tone::primary:
            return palette.color(QPalette::WindowText);
        case Tone::secondary:
            return palette.color(QPalette::PlaceholderText);
        case Tone::green:
            return dark ? QColor(48, 209, 88) : QColor(0x1d, 0x7a, 0x35);
        case Tone::blue:
            return dark ? QColor(0x4a, 0x9e, 0xff) : QColor(0x00, 0x5c, 0xc4);
        case Tone::orange:
            return dark ? QColor(255, 159, 10) : QColor(0x8a, 0x4a, 0x00);  // readable on the verdict box too
    }
    // Reached only by a value outside the enum; the switch itself has no default, so the compiler
    // can warn when a new tone is left out.
    return palette.color(QPalette::WindowText);
}

QWidget* makeSymbolLabel(const SymbolLabel& label, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* icon = new QLabel(box);
    icon->setPixmap(itemSheetIcon(label.symbol).pixmap(16, 16));
    icon->setAccessibleName(QString());
    auto* title = new QLabel(qtext(label.title), box);
    title->setObjectName(QStringLiteral("symbolTitle"));
    // Primary is already the label's normal text colour, so only the other tones need the hook.
    // The tone is captured by value because the label passed in is often a temporary, while the
    // callback lives on with the title.
    if (label.tone != Tone::primary) {
        followPalette(title, [tone = label.tone](QPalette& palette) {
            palette.setColor(QPalette::WindowText, toneColor(tone, palette));
        });
    }
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addStretch(1);
    // The box carries the title as its accessible name, so the symbol and its text are announced
    // as one thing.
    box->setAccessibleName(qtext(label.title));
    return box;
}

// ---- verdict box ----

ItemVerdictBox::ItemVerdictBox(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("itemVerdictBox"));
    setStyleSheet(QStringLiteral("#itemVerdictBox { background: rgba(128, 128, 128, 0.12); border-radius: 10px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    detail_ = new QLabel(this);
    detail_->setWordWrap(true);
    detail_->setObjectName(QStringLiteral("verdictDetail"));
    showAsSecondaryText(detail_);
    explanation_ = new QLabel(this);
    explanation_->setWordWrap(true);
    explanation_->setObjectName(QStringLiteral("verdictExplanation"));
    layout->addWidget(detail_);
    layout->addWidget(explanation_);
}

// Fills the box; unlike QWidget::show(), whose name it hides for callers of this type, it doesn't
// make the widget visible. The symbol label is built anew each time since its icon, text and tone
// all depend on the verdict, while the two text labels are kept and only get new text.
void ItemVerdictBox::show(const VerdictBoxContent& content) {
    // On the first call this is null, which delete accepts. Later, destroying the widget also
    // takes it out of the layout, so the old label leaves no slot behind.
    delete label_;
    label_ = makeSymbolLabel(verdictLabel(content.verdict), this);
    QFont font = label_->font();
    font.setBold(true);
    // Set on the container: the title inside inherits the bold font from its parent.
    label_->setFont(font);
    // The constructor has already added the detail and the explanation, so the label has to be put
    // in at index 0 to stand above them.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, label_);
    detail_->setText(qtext(content.detail));
    explanation_->setText(content.explanation ? qtext(*content.explanation) : QString());
    // Hidden when missing or empty, so that the layout doesn't reserve a line and its spacing for
    // nothing.
    explanation_->setVisible(content.explanation && !content.explanation->empty());
}

QString ItemVerdictBox::detailText() const {
    return detail_->text();
}

// ---- actions row ----

ItemSheetActions::ItemSheetActions(ItemSheetFeature& itemSheet, MapToolsFeature& mapTools, NodeActions& nodes,
                                   AskAction ask, QWidget* parent)
    : QWidget(parent), itemSheet_(itemSheet), mapTools_(mapTools), nodes_(nodes), ask_(std::move(ask)) {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(10);
}

// Rebuilds the row from itemActions(), which decides which buttons exist, in what order and
// whether they are enabled. This method only gives each kind its object name and its click
// handler. It has to run again when the busy state changes, because the enabled flag is read once
// here.
void ItemSheetActions::show(const ScanDocument& document, NodeID node) {
    // A button may be the one whose click led here: the old ones go once the event is done.
    while (auto* item = layout_->takeAt(0)) {
        // The layout item is owned by the caller after takeAt() and deleted at once; only the
        // button itself has to outlive the click.
        retireWidget(item->widget());
        delete item;
    }
    const auto offer = TrashOffer::of(node, document);
    for (const auto& action :
         itemActions(document, node, offer, itemSheet_.isItemSheetBusy(), itemSheet_.itemSheetRunsCommand(node))) {
        auto* button = new QPushButton(qtext(action.title), this);
        button->setToolTip(qtext(action.tooltip));
        button->setEnabled(action.enabled);
        // Taken from the action, not from the method's node: a showItem button leads to the whole
        // item that this node is part of. It is copied into the handlers because the action is
        // gone when the loop moves on.
        const NodeID target = action.node;
        switch (action.kind) {
            case ItemAction::Kind::ask:
                button->setObjectName(QStringLiteral("askButton"));
                button->setIcon(itemSheetIcon("trash"));
                button->setMinimumWidth(150);
                connect(button, &QPushButton::clicked, this, [this, target] { ask_(target); });
                break;
            case ItemAction::Kind::showItem:
                button->setObjectName(QStringLiteral("showItemButton"));
                connect(button, &QPushButton::clicked, this, [this, target] { itemSheet_.showInItemSheet(target); });
                break;
            case ItemAction::Kind::reveal:
                button->setObjectName(QStringLiteral("revealButton"));
                connect(button, &QPushButton::clicked, this, [this, target] { nodes_.revealInFileManager(target); });
                break;
            case ItemAction::Kind::preview:
                button->setObjectName(QStringLiteral("previewButton"));
                connect(button, &QPushButton::clicked, this, [this, target] { mapTools_.quickLook(target); });
                break;
            case ItemAction::Kind::showInMap:
                button->setObjectName(QStringLiteral("showInMapButton"));
                connect(button, &QPushButton::clicked, this, [this, target] {
                    mapTools_.focusFolder(target);
                    // The map is focused first, then the sheet closes to reveal it. While a move
                    // is running the sheet stays open, so that its state isn't thrown away
                    // halfway.
                    if (!itemSheet_.sheet() || !itemSheet_.sheet()->isMoving) itemSheet_.setSheet(std::nullopt);
                });
                break;
        }
        // In a dialog, push buttons become the default on focus unless told otherwise, and Return
        // would then press one of these instead of the sheet's own default button.
        button->setAutoDefault(false);
        layout_->addWidget(button);
    }
    layout_->addStretch(1);
}

// ---- contents table ----

void ItemContentsModel::show(std::shared_ptr<const ScanDocument> document, NodeID node, SizeMode mode, bool busy) {
    // Everything the cells read (rows, paths, shared rules, busy) changes between the begin and
    // end of the reset, so that views never see rows of one document with the paths of another.
    beginResetModel();
    // Held for as long as the rows are: their offers are indexes into this document's analysis,
    // and sharedCommands_ points at its rules.
    document_ = std::move(document);
    auto list = ItemRow::rows(node, mode, rowLimit, *document_);
    rows_ = std::move(list.rows);
    notShown_ = list.notShown;
    // Runs parallel to rows_, with the same index for the same row; data() relies on that when it
    // looks up an icon.
    paths_.clear();
    paths_.reserve(rows_.size());
    for (const auto& row : rows_) paths_.push_back(document_->scan.tree.path(row.id));
    // A command that removes several rows ("apt-get clean" of every package) is offered once.
    sharedCommands_.clear();
    // Counts the rows of each command rule, compared by address. With three package rows of one
    // rule the count goes 1, 2, 3, and the rule is added exactly when it reaches 2, so it gets
    // into sharedCommands_ once. A rule with a single row never does, and that row keeps its own
    // button.
    std::vector<std::pair<const rules::Rule*, int>> counts;
    for (const auto& row : rows_) {
        if (!runsCommand(*document_, row.offer)) continue;
        // Safe to index because runsCommand() has just checked the range.
        const rules::Rule* rule = &document_->analysis.items()[static_cast<std::size_t>(row.offer.index)].rule.get();
        auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == rule; });
        if (found == counts.end())
            counts.emplace_back(rule, 1);
        else if (++found->second == 2)
            sharedCommands_.push_back(rule);
    }
    busy_ = busy;
    endResetModel();
}

// Only the action column depends on the busy state, so the other cells aren't repainted and the
// selection and scroll position stay, which a reset would lose.
void ItemContentsModel::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    // With no rows the last index would be row -1, hence the test.
    if (!rows_.empty()) Q_EMIT dataChanged(index(0, action), index(rowCount() - 1, action));
}

// Works out a row's action cell from its offer and the current busy state. Painting, clicking and
// data() all ask here, so that what is drawn and what a click does agree. The row must be in
// range; nothing is checked.
RowCell ItemContentsModel::cell(int row) const {
    const auto& item = rows_[static_cast<std::size_t>(row)];
    const bool command = runsCommand(*document_, item.offer);
    const bool shared =
        command && std::find(sharedCommands_.begin(), sharedCommands_.end(),
                             &document_->analysis.items()[static_cast<std::size_t>(item.offer.index)].rule.get()) !=
                       sharedCommands_.end();
    return rowCell(item.offer, busy_, command, shared);
}

int ItemContentsModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows: Qt asks with a valid parent for the children of a cell, and the
    // answer must be 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ItemContentsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Column::columns;
}

// Gives the plain values. Safety and action cells have text here as well, although the delegate
// draws them itself, because accessibility tools and tooltips read the model and not the painting.
QVariant ItemContentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    // Answered for every column, so that the context menu gets the node from whichever cell was
    // clicked.
    if (role == nodeRole) return QVariant::fromValue<quint32>(row.id.value);
    switch (index.column()) {
        case name:
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
                return qtext(shownName(row.name));
            if (role == Qt::DecorationRole)
                return fileIcon(paths_[static_cast<std::size_t>(index.row())], row.isFolder);
            break;
        case size:
            if (role == Qt::DisplayRole) return qtext(formatBytes(row.size));
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case kind:
            if (role == Qt::DisplayRole) return qtext(row.kindText);
            break;
        case safety:
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return qtext(verdictLabel(row.verdict).title);
            break;
        case action: {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return qtext(cell(index.row()).title);
            if (role == Qt::ToolTipRole) return qtext(cell(index.row()).tooltip);
            break;
        }
        default:
            break;
    }
    return {};
}

QVariant ItemContentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case name:
            return QCoreApplication::translate("ItemSheet", "Name");
        case size:
            return QCoreApplication::translate("ItemSheet", "Size");
        case kind:
            return QCoreApplication::translate("ItemSheet", "Kind");
        case safety:
            return QCoreApplication::translate("ItemSheet", "Safety");
        // The action column comes here: its header stays blank instead of showing the section
        // number.
        default:
            return QString();
    }
}

ItemContentsDelegate::ItemContentsDelegate(AskAction ask, QObject* parent)
    : QStyledItemDelegate(parent), ask_(std::move(ask)) {}

// Shared by paint() and editorEvent(), so the clickable area is the drawn one. The width is the
// text plus 16 for padding and 22 for the icon, the height the font plus 8, both kept within the
// cell. For a cell of 150 by 28, a title 80 wide and a font 16 high, that is 118 by 24, placed 4
// from the left and 2 from the top.
QRect ItemContentsDelegate::buttonRect(const QRect& cell, const QString& title, const QFontMetrics& metrics) {
    const int width = std::min(cell.width() - 8, metrics.horizontalAdvance(title) + 16 + 22);
    const int height = std::min(cell.height() - 4, metrics.height() + 8);
    return {cell.left() + 4, cell.top() + (cell.height() - height) / 2, width, height};
}

void ItemContentsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const auto* rows = qobject_cast<const ItemContentsModel*>(index.model());
    // With a foreign model there are no ItemRow values to read, so the standard painting has to
    // do.
    if (!rows) return QStyledItemDelegate::paint(painter, option, index);
    if (index.column() == ItemContentsModel::safety) {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // The style draws the cell's background and selection from this option; without its text,
        // the title drawn below isn't printed twice.
        base.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);
        const auto label = verdictLabel(rows->rows()[static_cast<std::size_t>(index.row())].verdict);
        const QRect area = option.rect.adjusted(4, 0, -4, 0);
        itemSheetIcon(label.symbol).paint(painter, QRect(area.left(), area.center().y() - 7, 14, 14));
        painter->save();
        painter->setPen(toneColor(label.tone, option.palette));
        // The text starts 19 in: 14 for the icon and 5 of gap. In a cell 130 wide the area is 122,
        // which leaves 103 for the title before it is elided.
        painter->drawText(area.adjusted(19, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(qtext(label.title), Qt::ElideRight, area.width() - 19));
        painter->restore();
        return;
    }
    if (index.column() != ItemContentsModel::action) {
        QStyleOptionViewItem named = option;
        // Eliding in the middle keeps both the start of a name and its extension readable.
        if (index.column() == ItemContentsModel::name) named.textElideMode = Qt::ElideMiddle;
        return QStyledItemDelegate::paint(painter, named, index);
    }
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    base.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);
    const auto cell = rows->cell(index.row());
    const QString title = qtext(cell.title);
    if (!cell.isButton) {
        painter->save();
        painter->setPen(toneColor(Tone::secondary, option.palette));
        painter->drawText(option.rect.adjusted(6, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
        painter->restore();
        return;
    }
    QStyleOptionButton button;
    // Drawn as a picture of a button, not a real widget, so that up to 2,000 rows don't need a
    // widget each. The click is caught in editorEvent().
    button.rect = buttonRect(option.rect, title, option.fontMetrics);
    button.text = title;
    button.icon = itemSheetIcon("trash");
    button.iconSize = QSize(14, 14);
    button.palette = option.palette;
    button.fontMetrics = option.fontMetrics;
    button.state = QStyle::State_Raised | (cell.enabled ? QStyle::State_Enabled : QStyle::State_None);
    QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
}

QSize ItemContentsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Leaves room for the button: with a font 16 high the row is at least 28, and 28 less the
    // margin of 4 is just the 24 that buttonRect() wants.
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + 12));
    return size;
}

bool ItemContentsDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
    auto* rows = qobject_cast<ItemContentsModel*>(model);
    // Acts on release, as a push button does. Other events and columns keep the standard handling.
    if (!rows || index.column() != ItemContentsModel::action || event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto cell = rows->cell(index.row());
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A cell that only shows text, or a button switched off while busy, does nothing. The state is
    // asked for afresh, so it is the one at the moment of the click.
    if (!cell.isButton || !cell.enabled || mouse->button() != Qt::LeftButton) return false;
    if (!buttonRect(option.rect, qtext(cell.title), option.fontMetrics).contains(mouse->position().toPoint()))
        return false;
    ask_(rows->rows()[static_cast<std::size_t>(index.row())].id);
    return true;
}

// Builds the table once; show() only changes its content. The feature signals connected at the end
// keep the action cells in step with the busy state between two calls of show().
ItemContentsTable::ItemContentsTable(ItemSheetFeature& itemSheet, MapToolsFeature& mapTools, const ScanFeature& scan,
                                     NodeActions& nodes, AskAction ask, QWidget* parent)
    : QWidget(parent),
      itemSheet_(itemSheet),
      mapTools_(mapTools),
      nodes_(nodes),
      model_(std::make_unique<ItemContentsModel>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("itemContents"));
    // The view doesn't take ownership of a model, so model_ keeps it. The header's columns come
    // from the model, which is why it is set before the widths.
    table_->setModel(model_.get());
    table_->setItemDelegate(new ItemContentsDelegate(std::move(ask), table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSortingEnabled(false);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 12);
    table_->setMinimumHeight(220);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(70);
    // One width for each Column value, in the enum's order. The loop runs up to columns, so a new
    // column needs a width here too; the last one also stretches to fill the table.
    const int widths[] = {320, 80, 120, 130, 150};
    for (int column = 0; column < ItemContentsModel::columns; ++column) header->resizeSection(column, widths[column]);
    layout->addWidget(table_, 1);

    // A child of the viewport, lying over the rows and outside any layout, so eventFilter() has to
    // keep it as large as the viewport.
    empty_ = new QLabel(QCoreApplication::translate("ItemSheet", "Empty Folder"), table_->viewport());
    empty_->setObjectName(QStringLiteral("emptyFolder"));
    empty_->setAlignment(Qt::AlignCenter);
    QFont big = empty_->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    empty_->setFont(big);
    showAsSecondaryText(empty_);
    empty_->hide();
    // Installed only now, because the filter uses empty_ as soon as the viewport is resized.
    table_->viewport()->installEventFilter(this);

    footer_ = new QLabel(this);
    footer_->setObjectName(QStringLiteral("notShownFooter"));
    footer_->setAlignment(Qt::AlignCenter);
    footer_->setContentsMargins(6, 6, 6, 6);
    showAsSecondaryText(footer_);
    layout->addWidget(footer_);

    connect(table_, &QTableView::doubleClicked, this, &ItemContentsTable::openRow);
    table_->installEventFilter(this);
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // For a scroll area the position arrives in viewport coordinates, which both indexAt() and
        // the mapping to the screen expect. The menu is destroyed when exec() returns; a click
        // outside the rows gives none.
        std::unique_ptr<QMenu> menu(menuFor(table_->indexAt(at)));
        if (menu) menu->exec(table_->viewport()->mapToGlobal(at));
    });
    // Whichever signal arrives, the feature is asked again for the combined state, and setBusy()
    // ignores one that hasn't changed.
    connect(&itemSheet_, &ItemSheetFeature::sheetChanged, this,
            [this] { model_->setBusy(itemSheet_.isItemSheetBusy()); });
    connect(&scan, &ScanFeature::activityChanged, this, [this] { model_->setBusy(itemSheet_.isItemSheetBusy()); });
    connect(&scan, &ScanFeature::isUpdatingScanChanged, this,
            [this] { model_->setBusy(itemSheet_.isItemSheetBusy()); });
}

void ItemContentsTable::show(std::shared_ptr<const ScanDocument> document, NodeID node) {
    // The selection starts empty and is cleared when the scan or the folder changes.
    const bool changed = document->revision != revision_ || node_ != node;
    // Stored only after the comparison above, and read before the document is moved into the model
    // below.
    revision_ = document->revision;
    node_ = node;
    model_->show(std::move(document), node, mapTools_.sizeMode(), itemSheet_.isItemSheetBusy());
    if (changed) table_->clearSelection();
    empty_->setVisible(model_->rowCount() == 0);
    // Sized here as well, since the label may come into view without a resize of the viewport.
    empty_->setGeometry(table_->viewport()->rect());
    const auto notShown = notShownText(model_->notShown());
    footer_->setText(qtext(notShown));
    footer_->setVisible(!notShown.empty());
}

// Null for a place without a row. The handlers keep the node id, not the index, so they still mean
// the same item if the model is reset while the menu is open.
QMenu* ItemContentsTable::menuFor(const QModelIndex& index) {
    if (!index.isValid()) return nullptr;
    const NodeID node(model_->data(index, ItemContentsModel::nodeRole).value<quint32>());
    auto* menu = new QMenu(this);
    menu->addAction(QCoreApplication::translate("ItemSheet", "Show Details"), this,
                    [this, node] { itemSheet_.showInItemSheet(node); });
    menu->addAction(QCoreApplication::translate("ItemSheet", "Show in Files"), this,
                    [this, node] { nodes_.revealInFileManager(node); });
    menu->addAction(QCoreApplication::translate("ItemSheet", "Preview"), this,
                    [this, node] { mapTools_.quickLook(node); });
    return menu;
}

void ItemContentsTable::openRow(const QModelIndex& index) {
    if (!index.isValid()) return;
    const auto& row = model_->rows()[static_cast<std::size_t>(index.row())];
    // A folder opens in this same sheet, so one can walk down the tree; a file has no contents to
    // list and is previewed.
    if (row.isFolder)
        itemSheet_.showInItemSheet(row.id);
    else
        mapTools_.quickLook(row.id);
}

// Watches two objects: the viewport for its size and the table for its keys. Return on a selected
// row does the same as a double click and is consumed here, so it doesn't press the sheet's
// default button as well.
bool ItemContentsTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::Resize)
        empty_->setGeometry(table_->viewport()->rect());
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const auto selected = table_->selectionModel()->selectedRows();
            if (selected.isEmpty()) return false;  // Return goes on to the sheet's default button
            openRow(selected.front());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- file facts ----

ItemFileFacts::ItemFileFacts(QWidget* parent) : QWidget(parent) {
    form_ = new QFormLayout(this);
    form_->setContentsMargins(16, 16, 16, 16);
    form_->setLabelAlignment(Qt::AlignRight);
    setFixedWidth(340);
}

// Rebuilds the form from fileFacts(). Removing a row of a form layout also deletes its widgets, so
// the old labels need no other care. New ones are made without a parent and get it when they are
// added.
void ItemFileFacts::show(const ScanDocument& document, NodeID node) {
    while (form_->rowCount() > 0) form_->removeRow(0);
    for (const auto& fact : fileFacts(document, node)) {
        auto* value = new QLabel(qtext(fact.value));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The column has a fixed width: a longer value (a date in a longer language) wraps.
        value->setWordWrap(true);
        // Only a fact with a share gets a bar next to its value; the others are plain rows.
        if (!fact.share) {
            form_->addRow(qtext(fact.title), value);
            continue;
        }
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* bar = new QProgressBar(row);
        bar->setObjectName(QStringLiteral("shareBar"));
        bar->setRange(0, 1000);
        // The bar counts in thousandths, so a share of 0.25 stands at 250. The clamp keeps a share
        // outside 0 to 1 within the range, since a progress bar ignores a value beyond it.
        bar->setValue(static_cast<int>(std::clamp(*fact.share, 0.0, 1.0) * 1000));
        bar->setTextVisible(false);
        bar->setFixedWidth(70);
        bar->setAccessibleName(QString());
        bar->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(bar);
        layout->addWidget(value);
        layout->addStretch(1);
        form_->addRow(qtext(fact.title), row);
    }
}

}  // namespace app

#include "moc_ItemSheetParts.cpp"
