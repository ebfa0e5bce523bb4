/*
 * Shows one breakdown table as an expandable tree under a header, or a placeholder while there is
 * no document or no table. The model flattens the nested rows into a node list and uses a node's
 * place in that list as the internal id of its indexes; the delegate paints the cells from the
 * model's roles. Signals from the scan and the settings lead to refresh(), which replaces the rows
 * only when they differ and restores expansion by key. The selection travels both ways between the
 * tree and the HubsFeature, with updatingSelection_ keeping one direction from setting off the
 * other.
 */
#include "app/hubs/BreakdownView.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <set>

#include "app/core/FormKit.h"
#include "app/core/NodeMenu.h"
#include "app/core/SafetyLabelView.h"
#include "app/core/Symbols.h"
#include "app/hubs/HubsFeature.h"
#include "app/hubs/NoScanView.h"
#include "app/monitor/MeterCard.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"

namespace app {

namespace {

QString breakdownText(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* secondaryLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // Header sentences can contain a folder path, and plain text keeps characters such as "<" and
    // "&" in it from being read as markup.
    label->setTextFormat(Qt::PlainText);
    markSecondary(label);
    return label;
}

/// A label with a small symbol before it.
QWidget* symbolRow(std::string_view symbol, QLabel* label, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    const int size = row->style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(symbolIcon(symbol).pixmap(size, size));
    layout->addWidget(icon, 0, Qt::AlignTop);
    // The label moves from the header into the row, so hiding the row hides the symbol and the
    // text together.
    label->setParent(row);
    layout->addWidget(label, 1);
    return row;
}

}  // namespace

// ---- the table model ----

BreakdownModel::BreakdownModel(QString shareTitle, QObject* parent)
    : QAbstractItemModel(parent), shareTitle_(std::move(shareTitle)) {}

// The prefix keeps kinds apart that may share an id: a group "x" becomes "group:x" and a rule "x"
// becomes "rule:x". The last two kinds carry no id in their text.
std::string BreakdownModel::keyText(const BreakdownRowKey& key) {
    return std::visit(
        [](const auto& k) -> std::string {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, BreakdownRowKey::Group>) return "group:" + k.id;
            if constexpr (std::is_same_v<K, BreakdownRowKey::Rule>) return "rule:" + k.id;
            if constexpr (std::is_same_v<K, BreakdownRowKey::Item>) return "item:" + std::to_string(k.node.value);
            if constexpr (std::is_same_v<K, BreakdownRowKey::More>) return "more:" + k.id;
            if constexpr (std::is_same_v<K, BreakdownRowKey::Unexplained>) return "unexplained";
            if constexpr (std::is_same_v<K, BreakdownRowKey::Snapshots>) return "snapshots";
            return {};
        },
        key.value);
}

// Appends the row and then its descendants, depth first. A group with two rules, the first holding
// three items, gets the places 0 for the group, 1 for the first rule, 2 to 4 for the items and 5
// for the second rule; the group's children are then {1, 5}. The child list is built locally and
// stored by index afterwards, because the recursion appends to nodes_ and a reference into it
// could become invalid if it grew.
void BreakdownModel::add(const BreakdownRow& row, int parent, int position, std::vector<int>& siblings) {
    const int index = int(nodes_.size());
    nodes_.push_back(Node{&row, parent, position, {}});
    siblings.push_back(index);
    byKey_.emplace(row.id, index);
    if (!row.children) return;
    std::vector<int> children;
    children.reserve(row.children->size());
    int childPosition = 0;
    for (const BreakdownRow& child : *row.children) add(child, index, childPosition++, children);
    nodes_[std::size_t(index)].children = std::move(children);
}

void BreakdownModel::setRows(std::vector<BreakdownRow> rows) {
    beginResetModel();
    // The nodes point into rows_, so the rows must be in their final place before any node is
    // built. Changing rows_ without rebuilding the nodes would leave those pointers dangling.
    rows_ = std::move(rows);
    nodes_.clear();
    top_.clear();
    byKey_.clear();
    std::size_t count = 0;
    // Counts the rows at all levels with an explicit stack, so that both containers can reserve
    // their space once before the nodes are added.
    for (std::vector<const BreakdownRow*> pending =
             [&] {
                 std::vector<const BreakdownRow*> top;
                 for (const auto& row : rows_) top.push_back(&row);
                 return top;
             }();
         !pending.empty();) {
        const BreakdownRow* next = pending.back();
        pending.pop_back();
        ++count;
        if (next->children)
            for (const auto& child : *next->children) pending.push_back(&child);
    }
    nodes_.reserve(count);
    byKey_.reserve(count);
    int position = 0;
    for (const BreakdownRow& row : rows_) add(row, -1, position++, top_);
    endResetModel();
}

const BreakdownRow* BreakdownModel::row(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    // The internal id is a place in nodes_ and is the same for all columns of a row, so an index
    // of any column finds its row. Invalid indexes and those of another model give null.
    const auto node = std::size_t(index.internalId());
    return node < nodes_.size() ? nodes_[node].row : nullptr;
}

QModelIndex BreakdownModel::indexOf(const BreakdownRowKey& key) const {
    const auto found = byKey_.find(key);
    if (found == byKey_.end()) return {};
    return createIndex(nodes_[std::size_t(found->second)].position, 0, quintptr(found->second));
}

QModelIndex BreakdownModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= columnCount_ || row < 0) return {};
    const std::vector<int>* siblings = &top_;
    // A view row is a position among siblings, not a place in nodes_. In a group whose children
    // are {1, 5}, row 1 leads to the internal id 5. The parent's id is used unchecked, so the
    // parent must be an index made since the last reset.
    if (parent.isValid()) siblings = &nodes_[std::size_t(parent.internalId())].children;
    if (row >= int(siblings->size())) return {};
    return createIndex(row, column, quintptr((*siblings)[std::size_t(row)]));
}

QModelIndex BreakdownModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const int parent = nodes_[std::size_t(child.internalId())].parent;
    // A parent of -1 marks a top-level row. Parents are returned in column 0, the only column that
    // has children here.
    if (parent < 0) return {};
    return createIndex(nodes_[std::size_t(parent)].position, 0, quintptr(parent));
}

int BreakdownModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(top_.size());
    // By Qt's convention only the first column carries the children; without this test they would
    // be reported again under each of the other columns.
    if (parent.column() != 0) return 0;
    return int(nodes_[std::size_t(parent.internalId())].children.size());
}

int BreakdownModel::columnCount(const QModelIndex&) const {
    return columnCount_;
}

bool BreakdownModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return !top_.empty();
    if (parent.column() != 0) return false;
    // A present but empty list is an expandable row with nothing inside.
    const BreakdownRow* shown = row(parent);
    return shown && shown->children.has_value();
}

QVariant BreakdownModel::data(const QModelIndex& index, int role) const {
    const BreakdownRow* shown = row(index);
    if (!shown) return {};
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case name:
                    return breakdownText(shown->title);
                case safety:
                    return shown->safety ? QString::fromUtf8(SafetyLabel{*shown->safety}.title().data()) : QString();
                case size:
                    return breakdownText(BreakdownPresenter::sizeText(*shown));
                case share:
                    // The share has no display text because the delegate draws it as a bar from
                    // ShareRole. Its percentage is available as accessible text instead.
                    return QVariant();
            }
            return {};
        case Qt::AccessibleTextRole:
            switch (index.column()) {
                case name:
                    //: A row's accessible text: its name, then its detail.
                    return shown->detail ? QCoreApplication::translate("Hubs", "%1, %2")
                                               .arg(breakdownText(shown->title), breakdownText(*shown->detail))
                                         : breakdownText(shown->title);
                case share:
                    return breakdownText(formatShare(shown->share));
                default:
                    return data(index, Qt::DisplayRole);
            }
        case Qt::AccessibleDescriptionRole:
            return index.column() == share ? shareTitle_ : QVariant();
        case Qt::ToolTipRole:
            if (index.column() != name) return {};
            return shown->detail ? breakdownText(shown->title + "\n" + *shown->detail) : breakdownText(shown->title);
        case Qt::TextAlignmentRole:
            return index.column() == size ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case DetailRole:
            return shown->detail ? breakdownText(*shown->detail) : QVariant();
        case ShareRole:
            return shown->share;
        case SafetyRole:
            // The safety value travels as an int, which the delegate casts back to the enum. Rows
            // without one return an invalid variant, and their cell stays empty.
            return shown->safety ? int(*shown->safety) : QVariant();
        case KeyTextRole:
            return breakdownText(keyText(shown->id));
    }
    return {};
}

QVariant BreakdownModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case name:
            return QCoreApplication::translate("Hubs", "Name");
        case safety:
            return QCoreApplication::translate("Hubs", "Safety");
        case size:
            return QCoreApplication::translate("Hubs", "Size");
        case share:
            return shareTitle_;
    }
    return {};
}

// ---- the cells ----

void BreakdownDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    const QString text = base.text;
    // With the text removed, the style draws only the rest of the item, such as its background and
    // selection. The text is then painted below in the cell's own layout; leaving it in would draw
    // it twice.
    base.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor textColor = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // On a selected row the secondary color gives way to the highlighted text color, so that the
    // detail line and the bar stay readable on the highlight.
    const QColor secondary = selected ? textColor : palette.color(QPalette::PlaceholderText);
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &base, widget).adjusted(2, 0, -4, 0);
    painter->save();
    switch (index.column()) {
        case BreakdownModel::name: {
            const QString detail = index.data(BreakdownModel::DetailRole).toString();
            QFont caption = option.font;
            caption.setPointSizeF(caption.pointSizeF() * 0.85);
            const QFontMetrics metrics(option.font), captionMetrics(caption);
            // Each line in a box of its font's full line height, so that underscores show.
            const int titleBox = lineBox(option.font), captionBox = lineBox(caption);
            const int height = titleBox + (detail.isEmpty() ? 0 : captionBox);
            // Centers the one or two lines as a block. In an area 40 high, with boxes of 18 and
            // 14, the block is 32 high and starts 4 below the top.
            const int top = area.top() + (area.height() - height) / 2;
            constexpr int lineFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
            painter->setFont(option.font);
            painter->setPen(textColor);
            painter->drawText(QRect(area.left(), top, area.width(), titleBox), lineFlags,
                              metrics.elidedText(text, Qt::ElideMiddle, area.width()));
            if (!detail.isEmpty()) {
                painter->setFont(caption);
                painter->setPen(secondary);
                painter->drawText(QRect(area.left(), top + titleBox, area.width(), captionBox), lineFlags,
                                  captionMetrics.elidedText(detail, Qt::ElideMiddle, area.width()));
            }
            break;
        }
        case BreakdownModel::safety: {
            const QVariant safety = index.data(BreakdownModel::SafetyRole);
            if (safety.isValid()) {
                painter->setFont(option.font);
                paintSafetyLabel(*painter, area, SafetyLabel{rules::Rule::Safety(safety.toInt())}, palette, textColor);
            }
            break;
        }
        case BreakdownModel::size:
            painter->setFont(option.font);
            painter->setPen(textColor);
            painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
            break;
        case BreakdownModel::share: {
            const double share = std::clamp(index.data(BreakdownModel::ShareRole).toDouble(), 0.0, 1.0);
            const int height = 6;
            const QRectF track(area.left(), area.center().y() - height / 2.0, area.width(), height);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            QColor trackColor = secondary;
            trackColor.setAlphaF(0.25f);
            painter->setBrush(trackColor);
            painter->drawRoundedRect(track, height / 2.0, height / 2.0);
            if (share > 0) {
                QRectF filled = track;
                // A tiny share still shows as a dot: 1% of an 80 wide track would be 0.8, so the
                // bar is widened to its height of 6, which also leaves room for the rounded ends.
                // A share of exactly 0 draws no bar at all.
                filled.setWidth(std::max(double(height), track.width() * share));
                painter->setBrush(secondary);
                painter->drawRoundedRect(filled, height / 2.0, height / 2.0);
            }
            break;
        }
    }
    painter->restore();
}

QSize BreakdownDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Room for two lines is reserved whether or not the row has a detail, because the tree uses
    // uniform row heights and takes the height from its first item. The caption factor of 0.85 has
    // to match the one in paint(), or the lines no longer fit the height computed here.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QFont caption = option.font;
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    const int twoLines = lineBox(option.font) + lineBox(caption) + 6;
    size.setHeight(std::max(size.height(), twoLines));
    return size;
}

// ---- the page ----

BreakdownView::BreakdownView(const HubPageContext& context, SidebarItem section, QWidget* parent)
    : QWidget(parent), context_(context), section_(section) {
    setObjectName(QStringLiteral("breakdown"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);

    noScan_ = new NoScanView(context_, stack_);
    stack_->addWidget(noScan_);

    content_ = new QWidget(stack_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(content_);
    header->setObjectName(QStringLiteral("breakdownHeader"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 16, 12);
    headerLayout->setSpacing(4);
    headline_ = new QLabel(header);
    QFont headlineFont = headline_->font();
    headlineFont.setPointSizeF(headlineFont.pointSizeF() * 1.35);
    headlineFont.setWeight(QFont::DemiBold);
    headline_->setFont(headlineFont);
    headline_->setAccessibleDescription(QCoreApplication::translate("Hubs", "heading"));
    headerLayout->addWidget(headline_);
    about_ = secondaryLabel(header);
    headerLayout->addWidget(about_);
    unexplained_ = secondaryLabel(header);
    headerLayout->addWidget(unexplained_);
    scanRoot_ = secondaryLabel(header);
    scanRootRow_ = symbolRow("info.circle", scanRoot_, header);
    headerLayout->addWidget(scanRootRow_);
    auto* accessNote = secondaryLabel(header);
    // The sentence is set once here. refresh() uses the header's accessNote only to show or hide
    // the row, so a change of wording has to be made both here and in the presenter.
    accessNote->setText(QCoreApplication::translate(
        "Hubs", "Without Full Disk Access, Messages, Mail and device backups can't be measured."));
    accessRow_ = symbolRow("lock", accessNote, header);
    allowAccess_ = new QPushButton(QCoreApplication::translate("Hubs", "Allow Access\u2026"), accessRow_);
    allowAccess_->setFlat(true);
    allowAccess_->setCursor(Qt::PointingHandCursor);
    allowAccess_->setForegroundRole(QPalette::Link);
    static_cast<QHBoxLayout*>(accessRow_->layout())->addWidget(allowAccess_, 0, Qt::AlignVCenter);
    connect(allowAccess_, &QPushButton::clicked, this, [this] { context_.settings.openFullDiskAccessSettings(); });
    headerLayout->addWidget(accessRow_);
    // The header may not grow beyond its size hint, which leaves the spare height to the tree.
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(header);
    auto* line = new QFrame(content_);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    column->addWidget(line);

    table_ = new BreakdownModel(QCoreApplication::translate("Hubs", "% of Total"), this);
    tree_ = new QTreeView(content_);
    tree_->setObjectName(QStringLiteral("breakdownTable"));
    tree_->setAccessibleName(QString::fromUtf8(title(section).data(), qsizetype(title(section).size())));
    tree_->setModel(table_);
    tree_->setItemDelegate(new BreakdownDelegate(tree_));
    tree_->setSortingEnabled(false);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setUniformRowHeights(true);
    tree_->setAllColumnsShowFocus(true);
    tree_->setMinimumHeight(160);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double-click can activate a row, which runs its primary action; expanding on the same
    // gesture would do two things at once.
    tree_->setExpandsOnDoubleClick(false);
    QHeaderView* columns = tree_->header();
    columns->setStretchLastSection(false);
    columns->setSectionsClickable(false);
    columns->setSectionResizeMode(BreakdownModel::name, QHeaderView::Stretch);
    const int unit = fontMetrics().averageCharWidth();
    // The safety column fits its longest label.
    int safetyWidth = 0;
    for (auto safety : {rules::Rule::Safety::safe, rules::Rule::Safety::caveat, rules::Rule::Safety::review,
                        rules::Rule::Safety::managed})
        safetyWidth = std::max(safetyWidth, safetyLabelSize(SafetyLabel{safety}, font()).width());
    // Widths follow the font: with an average character of 7 pixels the size column starts at 84
    // and the share column at 77. These are starting values the user can drag, while the name
    // column takes up the remaining width.
    for (auto [index, width] : {std::pair{BreakdownModel::safety, safetyWidth + 2 * unit},
                                {BreakdownModel::size, 12 * unit},
                                {BreakdownModel::share, 11 * unit}}) {
        columns->setSectionResizeMode(index, QHeaderView::Interactive);
        columns->resizeSection(index, width);
    }
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(tree_, 1);
    stack_->addWidget(content_);

    connect(tree_, &QTreeView::activated, this, [this](const QModelIndex& index) {
        if (const BreakdownRow* row = table_->row(table_->index(index.row(), 0, index.parent())))
            BreakdownPresenter::primaryAction(context_, row->id);
    });
    connect(tree_, &QWidget::customContextMenuRequested, this, &BreakdownView::openMenuAt);
    // setModel() gives the tree a new selection model, so this connection has to come after it;
    // one made earlier would stay with the replaced object.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &BreakdownView::storeSelection);

    for (auto signal : {&ScanFeature::tablesChanged, &ScanFeature::documentChanged, &ScanFeature::activityChanged})
        connect(&context_.scan, signal, this, &BreakdownView::refresh);
    connect(&context_.settings, &SettingsFeature::accessChanged, this, &BreakdownView::refresh);
    // All three selection signals are connected whatever the section is. refreshSelection() reads
    // only the selection of its own section, so a signal meant for another page changes nothing of
    // substance here.
    for (auto signal : {&HubsFeature::systemDataSelectionChanged, &HubsFeature::developerSelectionChanged,
                        &HubsFeature::appleDataSelectionChanged})
        connect(&context_.hubs, signal, this, &BreakdownView::refreshSelection);
    // The signals report later changes only, so the first fill is done by hand.
    refresh();
}

void BreakdownView::refresh() {
    // An absent table provider counts as having no table, which leads to the placeholder below.
    const auto table =
        context_.requests.breakdownTable ? context_.requests.breakdownTable(section_) : std::optional<BreakdownTable>();
    const auto& document = context_.scan.document();
    if (!document || !table) {
        stack_->setCurrentWidget(noScan_);
        noScan_->refresh();
        return;
    }
    const BreakdownHeader header =
        BreakdownPresenter::header(section_, *table, *document, context_.settings.access(),
                                   static_cast<bool>(context_.settings.environment().openSettingsURL));
    headline_->setText(breakdownText(header.headline));
    about_->setText(breakdownText(header.about));
    unexplained_->setText(breakdownText(header.unexplained.value_or(std::string())));
    unexplained_->setVisible(header.unexplained.has_value());
    scanRoot_->setText(breakdownText(header.scanRoot.value_or(std::string())));
    scanRootRow_->setVisible(header.scanRoot.has_value());
    accessRow_->setVisible(header.accessNote.has_value());
    allowAccess_->setVisible(header.offersAllowAccess);

    // A new table replaces the rows in place: the expanded rows and the selection are kept by key.
    if (table->rows != table_->rows()) {
        // The expanded keys are collected before the reset, because afterwards the tree has
        // forgotten its expansion and the old indexes are invalid. They are copies, since
        // setRows() destroys the rows they come from. The walk also enters collapsed rows, so an
        // expanded rule inside a closed group is remembered as well.
        std::vector<BreakdownRowKey> expanded;
        for (const BreakdownRow& row : table_->rows()) {
            std::vector<const BreakdownRow*> pending{&row};
            while (!pending.empty()) {
                const BreakdownRow* next = pending.back();
                pending.pop_back();
                if (!next->children) continue;
                if (tree_->isExpanded(table_->indexOf(next->id))) expanded.push_back(next->id);
                for (const BreakdownRow& child : *next->children) pending.push_back(&child);
            }
        }
        // While the flag is set, storeSelection() ignores changes in the tree, so nothing that
        // happens during the reset and the expanding can overwrite the selection kept in the
        // HubsFeature.
        updatingSelection_ = true;
        table_->setRows(table->rows);
        for (const auto& key : expanded)
            if (auto index = table_->indexOf(key); index.isValid()) tree_->expand(index);
        updatingSelection_ = false;
        // This must follow the clearing of the flag, since refreshSelection() returns at once
        // while it is set.
        refreshSelection();
    }
    stack_->setCurrentWidget(content_);
}

void BreakdownView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Secondary labels take their color from the palette, so they are refreshed when it changes.
    if (event->type() == QEvent::PaletteChange) refreshSecondary(this);
}

void BreakdownView::refreshSelection() {
    if (updatingSelection_) return;
    const auto key = BreakdownPresenter::selection(context_.hubs, section_);
    const QModelIndex index = key ? table_->indexOf(*key) : QModelIndex();
    // Stops when the tree's current row is already the stored one, or when there is neither a key
    // nor a current row. A key without a row in this table also gives an invalid index, but it
    // goes on so that the old selection is cleared.
    if (tree_->selectionModel()->currentIndex().siblingAtColumn(0) == index && (index.isValid() || !key)) return;
    updatingSelection_ = true;
    if (index.isValid()) {
        // Opens every ancestor first, since a row inside a collapsed parent is not visible and
        // could not be scrolled to.
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) tree_->expand(up);
        tree_->selectionModel()->setCurrentIndex(index,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tree_->scrollTo(index);
    } else {
        // Clears only the tree. The flag keeps storeSelection() from writing the empty state back,
        // so a stored key that has no row now stays in the HubsFeature and selects its row again
        // if a later table brings it back.
        tree_->selectionModel()->clearSelection();
    }
    updatingSelection_ = false;
}

void BreakdownView::storeSelection() {
    if (updatingSelection_) return;
    const QModelIndexList rows = tree_->selectionModel()->selectedRows(0);
    // With nothing selected the row is null, and an empty key is stored, which clears the page's
    // selection in the HubsFeature.
    const BreakdownRow* row = rows.isEmpty() ? nullptr : table_->row(rows.front());
    // The setter can raise a change signal that is connected to refreshSelection(); the flag stops
    // that call from setting the tree's selection in the middle of the tree's own change.
    updatingSelection_ = true;
    BreakdownPresenter::setSelection(context_.hubs, section_, row ? std::optional(row->id) : std::nullopt);
    updatingSelection_ = false;
}

void BreakdownView::openMenuAt(const QPoint& viewportPoint) {
    const QModelIndex index = tree_->indexAt(viewportPoint);
    // A click below the last row gives an invalid index and so a null row, and no menu opens. The
    // same goes for rows whose menu is empty, which are those that stand for no item.
    const BreakdownRow* row = table_->row(index.siblingAtColumn(0));
    if (!row) return;
    const MenuSpec spec = BreakdownPresenter::menu(context_, row->id);
    if (spec.rows.empty()) return;
    if (menu_) menu_->close();
    menu_ = makeMenu(spec);
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    // A closed menu may be destroyed only after its successor has been stored in menu_. The
    // comparison clears the pointer only if it still holds the menu being destroyed, so the newer
    // one is not lost.
    connect(menu_, &QObject::destroyed, this, [this, menu = menu_] {
        if (menu_ == menu) menu_ = nullptr;
    });
    // popup() returns at once, unlike exec(), so the menu has to outlive this function and deletes
    // itself on closing. The point is in viewport coordinates and is therefore mapped through the
    // viewport, not the tree.
    menu_->popup(tree_->viewport()->mapToGlobal(viewportPoint));
}

}  // namespace app

#include "moc_BreakdownView.cpp"
