/*
 * Shows the monitor's apps and processes as a table with a search field, sortable columns, a row
 * menu and an overlay for the empty table. The monitor owns the search, the order and the
 * selection: a user's action calls a setter on it, and its change signals bring the result back
 * through `reload` or `showSelection`. The model holds a copy of the rows that is replaced as a
 * whole, so a selection is carried over by row id, not by row number. `applying_` marks selection
 * changes made by the table's own code, which must not be sent back to the monitor as the user's.
 * The name column is painted by a delegate that reads its extra roles from the model.
 */
#include "app/monitor/ProcessTable.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/core/FormKit.h"
#include "app/monitor/MeterCard.h"
#include "platform/apps/AppIcons.h"
#include "system-monitor/LoadCopy.h"

namespace app {

namespace {

// In logical pixels. It sets the icon's box in `paint`, the size of the cached pictures and the
// least row height.
constexpr int iconSide = 22;

struct ColumnWidth {
    int minimum;
    int ideal;
    int maximum;  // 0: none
};
// Indexed by column, in the order of the model's columns. The maximum of 0 belongs to the name
// column, which stretches; the other columns need a real maximum, since their widths are clamped
// to it.
constexpr ColumnWidth widths[ProcessTableModel::columns] = {
    {240, 420, 0}, {56, 68, 90}, {64, 84, 110}, {60, 72, 90}, {52, 64, 90}};

/// The font with digits of one width, so that figures line up down a column: the font itself when
/// its digits are (most desktop fonts'), else the desktop's fixed-pitch font at the same size.
QFont tabular(QFont font) {
    // Measures the digits instead of asking for a font property: each of 1 to 9 must be as wide as
    // 0, within a hundredth of a pixel to allow for rounding in the metrics.
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    bool even = true;
    for (char digit = '1'; digit <= '9'; ++digit)
        even = even && std::abs(metrics.horizontalAdvance(QLatin1Char(digit)) - zero) < 0.01;
    if (even) return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A QFont is sized in pixels or in points, and the getter of the unit not in use returns -1.
    // Copying the unit in use keeps the replacement at the same size.
    if (font.pixelSize() > 0) {
        fixed.setPixelSize(font.pixelSize());
    } else {
        fixed.setPointSizeF(font.pointSizeF());
    }
    return fixed;
}

}  // namespace

// ---- ProcessTableModel ----

ProcessTableModel::ProcessTableModel(SystemMonitorModel& monitor, QObject* parent)
    : QAbstractTableModel(parent), monitor_(monitor) {
    // Fills the rows at once, so a view attached later starts with the current processes.
    reload();
}

// The table is flat. Qt asks with an invalid parent for the top level and with a valid one for a
// cell's children, of which there are none.
int ProcessTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ProcessTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns;
}

// Used in both directions: `sortByColumn` maps a clicked column to its key, and
// `showSortIndicator` searches the columns for the one with the current key. The name column falls
// under the default, so a new column needs its own case or it would sort by title.
ProcessSort::Key ProcessTableModel::keyOf(int column) {
    switch (column) {
        case Column::cpu:
            return ProcessSort::Key::cpu;
        case Column::memory:
            return ProcessSort::Key::memory;
        case Column::processes:
            return ProcessSort::Key::processCount;
        case Column::kind:
            return ProcessSort::Key::kind;
        default:
            return ProcessSort::Key::title;
    }
}

// The rows may change only between the two reset calls, because views drop their indexes and
// selection on a reset. A caller that wants to keep the selection or the scroll position has to
// restore it, as `ProcessTable::reload` does.
void ProcessTableModel::reload() {
    beginResetModel();
    rows_ = MonitorPresenter::tableRows(monitor_);
    endResetModel();
}

// A row number holds until the next reload, so callers look the id up again each time. The answer
// is -1 when the row has ended or is filtered out by the search.
int ProcessTableModel::rowOf(const std::string& id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) return static_cast<int>(i);
    return -1;
}

QVariant ProcessTableModel::data(const QModelIndex& index, int role) const {
    // An index made before a reset can point past the end of a shorter list, so the row is checked
    // as well as the index.
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const ProcessRow& row = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
        // Assistive tools get the same text as the eye.
        case Qt::AccessibleTextRole:
            switch (column) {
                case Column::name:
                    return qtext(row.title);
                case Column::cpu:
                    return qtext(MonitorPresenter::cpuText(row.cpu));
                case Column::memory:
                    return qtext(system_monitor::LoadCopy::bytes(row.memory));
                case Column::processes:
                    return qtext(MonitorPresenter::processCountText(row.processCount));
                case Column::kind:
                    return qtext(row.kindTitle());
            }
            return {};
        case Qt::ToolTipRole:
            if (column == Column::name) return qtext(MonitorPresenter::nameTooltip(row));
            return {};
        case Qt::TextAlignmentRole:
            // The flags are converted to int so that the variant holds a plain number, which Qt's
            // views accept for this role.
            if (column == Column::name || column == Column::kind) return int(Qt::AlignLeft | Qt::AlignVCenter);
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            if (column == Column::processes || column == Column::kind)
                return QPalette().color(QPalette::PlaceholderText);
            return {};
        // Figures get digits of one width. The font is worked out on each request, so it follows a
        // change of the application's font.
        case Qt::FontRole:
            if (column == Column::cpu || column == Column::memory || column == Column::processes)
                return tabular(QApplication::font());
            return {};
        // A row without a subtitle gives an invalid variant. The delegate reads that as an empty
        // string and centres the title on one line.
        case SubtitleRole:
            if (auto subtitle = MonitorPresenter::subtitle(row)) return qtext(*subtitle);
            return {};
        case SymbolRole:
            return qtext(MonitorPresenter::rowSymbol(row));
        case BundleRole:
            return row.bundlePath ? qtext(*row.bundlePath) : QString();
        default:
            return {};
    }
}

QVariant ProcessTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        // In the order of the columns. The macro merely marks the texts for the translation tools;
        // the translation happens on each request below, so the titles follow the language in use.
        static const char* const titles[] = {
            QT_TRANSLATE_NOOP("Monitor", "Name"), QT_TRANSLATE_NOOP("Monitor", "% CPU"),
            QT_TRANSLATE_NOOP("Monitor", "Memory"), QT_TRANSLATE_NOOP("Monitor", "Processes"),
            QT_TRANSLATE_NOOP("Monitor", "Kind")};
        if (section >= 0 && section < columns) return QCoreApplication::translate("Monitor", titles[section]);
    }
    // Matches the alignment of the cells in `data`, so that a title stands over its figures.
    if (role == Qt::TextAlignmentRole)
        return int((section == Column::name || section == Column::kind ? Qt::AlignLeft : Qt::AlignRight) |
                   Qt::AlignVCenter);
    return {};
}

// ---- ProcessNameDelegate ----

QPixmap ProcessNameDelegate::iconOf(const QString& bundlePath, qreal ratio) const {
    // A null picture is the answer for "no icon", here and below; `paint` then draws the row's
    // symbol on a plate instead.
    if (bundlePath.isEmpty()) return {};
    // The view repaints often, while finding an icon reads files. Results are therefore kept by
    // path, including null pictures, so a path without an icon is not searched for again.
    if (auto found = icons_.find(bundlePath); found != icons_.end()) return found->second;
    std::optional<platform::ApplicationIcon> icon;
    if (bundlePath.endsWith(QStringLiteral(".desktop"))) {
        // A file that doesn't exist has size 0 and passes the size test, but then fails to open,
        // which leaves `icon` empty.
        QFile file(bundlePath);
        // A desktop entry is a few kilobytes; a larger file is not one.
        if (file.size() < 256 * 1024 && file.open(QIODevice::ReadOnly))
            icon = platform::desktopEntryIcon(file.readAll().toStdString());
    } else if (auto iconFile = platform::bundleIconFile(bundlePath.toStdString())) {
        icon = platform::ApplicationIcon::ofFile(*iconFile);
    }
    QPixmap picture;
    // The pixmap is made in device pixels: at a ratio of 2 the 22-pixel icon needs 44. Setting the
    // ratio on the picture afterwards makes it count as 22 logical pixels again.
    const int side = static_cast<int>(iconSide * ratio);
    // A file comes before a theme name, and a theme name is used only if the current theme has
    // that icon. Otherwise the picture stays null.
    if (icon && !icon->file.empty())
        picture = QIcon(qtext(icon->file)).pixmap(side, side);
    else if (icon && !icon->themeName.empty() && QIcon::hasThemeIcon(qtext(icon->themeName)))
        picture = QIcon::fromTheme(qtext(icon->themeName)).pixmap(side, side);
    if (!picture.isNull()) picture.setDevicePixelRatio(ratio);
    icons_[bundlePath] = picture;
    return picture;
}

// Paints in two layers: the style draws the cell's background, selection and focus, then the icon
// and one or two lines of text go over it. Both layers have to use the same `option`, or the text
// colours would not fit the background.
void ProcessNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // Without this the style would draw the title too, under the one drawn below.
    base.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    // The view uses one painter for many cells, so the font, pen and render hint set here must be
    // undone by the `restore` at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect box = option.rect.adjusted(6, 0, -4, 0);
    // QRect's centre is rounded down to a whole pixel, which the added 1 makes up for. In a row 40
    // high from 0 the centre is 19, so the box starts at 19 - 11 + 1 = 9 and covers 9 to 30, with
    // 9 pixels free above and below.
    const QRect iconBox(box.left(), box.center().y() - iconSide / 2 + 1, iconSide, iconSide);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    const QPixmap picture =
        iconOf(index.data(ProcessTableModel::BundleRole).toString(), painter->device()->devicePixelRatioF());
    if (!picture.isNull()) {
        QSizeF size = picture.deviceIndependentSize();
        // Keeps the proportions: a picture of 32 by 16 becomes 22 by 11. One smaller than the box,
        // which QIcon may return when it has no larger size, is enlarged to fit.
        size.scale(iconSide, iconSide, Qt::KeepAspectRatio);
        const QRectF target(iconBox.center().x() - size.width() / 2 + 0.5,
                            iconBox.center().y() - size.height() / 2 + 0.5, size.width(), size.height());
        painter->drawPixmap(target, picture, QRectF(picture.rect()));
    } else {
        // The plate is the text colour at a tenth of its strength, so it suits light and dark
        // palettes alike. The symbol is inset by 4 on each side, which leaves it 14 of the 22
        // pixels.
        QColor plate = pal.color(QPalette::WindowText);
        plate.setAlphaF(0.1f);
        QPainterPath path;
        path.addRoundedRect(QRectF(iconBox), 5, 5);
        painter->fillPath(path, plate);
        const std::string symbol = index.data(ProcessTableModel::SymbolRole).toString().toStdString();
        monitorSymbol(symbol).paint(painter, iconBox.adjusted(4, 4, -4, -4));
    }
    // `right()` is the last pixel inside a QRect, so starting 9 past it leaves a gap of 8 pixels
    // after the icon.
    const QRect text(iconBox.right() + 9, box.top(), box.right() - iconBox.right() - 9, box.height());
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString subtitle = index.data(ProcessTableModel::SubtitleRole).toString();
    const QColor primary = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // On a selected row the subtitle takes the highlighted text colour too, since the placeholder
    // colour is chosen for the normal background.
    QColor secondary = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::PlaceholderText);
    QFont titleFont = option.font;
    const QFontMetrics titleMetrics(titleFont);
    painter->setFont(titleFont);
    painter->setPen(primary);
    if (subtitle.isEmpty()) {
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                          titleMetrics.elidedText(title, Qt::ElideRight, text.width()));
    } else {
        // `sizeHint` uses the same factor for the second line; the two must change together, or
        // the lines would no longer fit the row.
        QFont small = option.font;
        small.setPointSizeF(small.pointSizeF() * 0.85);
        const QFontMetrics smallMetrics(small);
        // Centres both lines, with 1 pixel between them, as one block. With heights of 17 and 14
        // the block is 32 high; in a row 40 high from 0 it starts at 19 - 16 + 1 = 4 and leaves 4
        // pixels below.
        const int total = titleMetrics.height() + 1 + smallMetrics.height();
        const int top = text.center().y() - total / 2 + 1;
        painter->drawText(QRect(text.left(), top, text.width(), titleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                          titleMetrics.elidedText(title, Qt::ElideRight, text.width()));
        painter->setFont(small);
        painter->setPen(secondary);
        // Letters that reach below the line (the underscore of "events_unbound") are drawn whole.
        painter->drawText(QRect(text.left(), top + titleMetrics.height() + 1, text.width(), smallMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                          smallMetrics.elidedText(subtitle, Qt::ElideRight, text.width()));
    }
    painter->restore();
}

// Depends on the font and not on the index, so the table can ask once with an empty index and use
// the height for all rows.
QSize ProcessNameDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QFont small = option.font;
    small.setPointSizeF(small.pointSizeF() * 0.85);
    // Room below the second line for its letters' descenders ("events_unbound").
    const int twoLines = QFontMetrics(option.font).height() + 1 + QFontMetrics(small).height() + 4;
    // The icon needs 22 + 6 = 28 pixels. Lines of 17 and 14 need 17 + 1 + 14 + 4 = 36, so there
    // the text decides.
    return {widths[0].ideal, std::max(iconSide + 6, twoLines)};
    Q_UNUSED(index);
}

// ---- ProcessTable ----

ProcessTable::ProcessTable(SystemMonitorModel& monitor, ProcessTableActions actions, QWidget* parent)
    : QWidget(parent), monitor_(monitor), actions_(std::move(actions)) {
    // Builds the parts from top to bottom and connects the signals after that. The first `reload`
    // comes last, because it writes to the table, the search field, the count and the overlay,
    // which must all exist by then.
    setObjectName(QStringLiteral("processTable"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 8, 12, 8);
    headerLayout->setSpacing(12);
    auto* title = headingLabel(QCoreApplication::translate("Monitor", "Apps and Processes"), 1.08, header);
    title->setObjectName(QStringLiteral("tableTitle"));
    title->setWordWrap(true);
    count_ = new QLabel(header);
    count_->setObjectName(QStringLiteral("rowCount"));
    // Digits of one width keep the label from shifting as the count changes.
    count_->setFont(tabular(count_->font()));
    markSecondary(count_);
    search_ = new QLineEdit(header);
    search_->setObjectName(QStringLiteral("processSearch"));
    search_->setPlaceholderText(QCoreApplication::translate("Monitor", "Search processes"));
    search_->setAccessibleName(QCoreApplication::translate("Monitor", "Search processes"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumWidth(140);
    search_->setMaximumWidth(220);
    headerLayout->addWidget(title, 1);
    headerLayout->addWidget(count_);
    headerLayout->addSpacing(8);
    headerLayout->addWidget(search_);
    layout->addWidget(header);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    layout->addWidget(line);

    model_ = new ProcessTableModel(monitor_, this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("processes"));
    table_->setAccessibleName(QCoreApplication::translate("Monitor", "Apps and Processes"));
    table_->setModel(model_);
    // The view doesn't take ownership of a delegate, so the table is made its parent to have it
    // deleted along with the table.
    table_->setItemDelegateForColumn(ProcessTableModel::name, new ProcessNameDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->verticalHeader()->hide();
    table_->setMinimumHeight(200);
    // Makes the table emit `customContextMenuRequested`, which is connected below, instead of
    // handling the menu itself.
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    {
        // Rows share one height, worked out from the table's font by a temporary delegate. The
        // fixed mode keeps rows from being resized, so the height set here holds for rows with and
        // without a subtitle.
        QStyleOptionViewItem option;
        option.font = table_->font();
        table_->verticalHeader()->setDefaultSectionSize(ProcessNameDelegate(nullptr).sizeHint(option, {}).height());
        table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    }
    QHeaderView* columns = table_->horizontalHeader();
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(true);
    columns->setHighlightSections(false);
    // Equal to the smallest minimum in `widths`; a larger value would keep the last column from
    // reaching its own minimum.
    columns->setMinimumSectionSize(52);
    columns->setStretchLastSection(false);
    // Each column is at least as wide as its title with the sort arrow (titles longer in another
    // language widen their columns), and stays between its minimum and maximum width.
    std::array<ColumnWidth, ProcessTableModel::columns> bounds;
    for (int column = 0; column < ProcessTableModel::columns; ++column) {
        // The hint is read from the model's titles and has room for the arrow, so the model must
        // be set and the sort indicator shown before this loop.
        const int titleWidth = columns->sectionSizeHint(column);
        const ColumnWidth& base = widths[column];
        // Raising all three bounds keeps them in order. If the title of the last column needs 100
        // pixels, its 52, 64 and 90 become 100, 100 and 100. A maximum of 0 stays 0, as it means
        // no limit.
        bounds[static_cast<std::size_t>(column)] = {std::max(base.minimum, titleWidth),
                                                    std::max(base.ideal, titleWidth),
                                                    base.maximum == 0 ? 0 : std::max(base.maximum, titleWidth)};
        columns->resizeSection(column, bounds[static_cast<std::size_t>(column)].ideal);
        // The name column takes the width the others leave, so it can't be dragged; the others
        // can.
        columns->setSectionResizeMode(column, column == 0 ? QHeaderView::Stretch : QHeaderView::Interactive);
    }
    // Puts a dragged width back within its bounds. `resizeSection` emits this signal again, but
    // with a width within the bounds, so the second call changes nothing and the chain ends. The
    // name column is skipped because its maximum of 0 would be below its minimum, which
    // `std::clamp` doesn't allow. `bounds` is captured by value since the array is local to the
    // constructor.
    connect(columns, &QHeaderView::sectionResized, this, [columns, bounds](int column, int, int size) {
        if (column <= 0 || column >= ProcessTableModel::columns) return;
        const ColumnWidth& bound = bounds[static_cast<std::size_t>(column)];
        const int bounded = std::clamp(size, bound.minimum, bound.maximum);
        if (bounded != size) columns->resizeSection(column, bounded);
    });
    // Key presses arrive at the table and resizes of the rows' area at its viewport, so
    // `eventFilter` has to watch both.
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);
    layout->addWidget(table_, 1);

    // A child of the viewport lies over the rows but belongs to no layout, so its geometry is set
    // by hand wherever the viewport's size may have changed. Mouse events pass through it to the
    // table.
    overlay_ = new QWidget(table_->viewport());
    overlay_->setObjectName(QStringLiteral("tableOverlay"));
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* overlayLayout = new QVBoxLayout(overlay_);
    overlayLayout->addStretch(1);
    busy_ = new QProgressBar(overlay_);
    busy_->setObjectName(QStringLiteral("busy"));
    // An empty range makes a QProgressBar show that it is busy, without a share done.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedWidth(120);
    overlayText_ = new QLabel(overlay_);
    overlayText_->setObjectName(QStringLiteral("overlayText"));
    overlayText_->setAlignment(Qt::AlignCenter);
    overlayText_->setWordWrap(true);
    markSecondary(overlayText_);
    overlayLayout->addWidget(busy_, 0, Qt::AlignHCenter);
    overlayLayout->addWidget(overlayText_);
    overlayLayout->addStretch(1);

    auto* line2 = new QFrame(this);
    line2->setFrameShape(QFrame::HLine);
    line2->setFrameShadow(QFrame::Plain);
    line2->setForegroundRole(QPalette::Mid);
    layout->addWidget(line2);
    footnote_ = new QLabel(this);
    footnote_->setObjectName(QStringLiteral("footnote"));
    footnote_->setWordWrap(true);
    makeCaption(footnote_);
    markSecondary(footnote_);
    footnote_->setContentsMargins(12, 8, 12, 8);
    // Two lines in English; as many as a longer language needs (its height follows the width).
    footnote_->setMinimumHeight(footnote_->fontMetrics().lineSpacing() * 2 + 18);
    footnote_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    footnote_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    footnote_->setText(qtext(MonitorPresenter::footnote(monitor_.info())));
    layout->addWidget(footnote_);

    // One menu serves all rows; `menuFor` fills it anew each time.
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("rowMenu"));

    // `textEdited` is emitted for the user's edits and not for `setText`, so the text that
    // `reload` writes doesn't come back as a new search.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { monitor_.setSearch(text.toStdString()); });
    // Clicks go to the monitor's order rather than to the view's own sorting, because the rows
    // arrive from the presenter ready to show.
    connect(columns, &QHeaderView::sectionClicked, this, &ProcessTable::sortByColumn);
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex&) { revealSelection(); });
    // The position is in the viewport's coordinates. The row under the pointer is selected first,
    // because `openMenu` takes its row from the selection. A click below the last row opens
    // nothing.
    connect(table_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        const QModelIndex index = table_->indexAt(at);
        if (!index.isValid()) return;
        table_->selectRow(index.row());
        openMenu(table_->viewport()->mapToGlobal(at));
    });
    // Passes the user's choice on to the monitor. An empty selection is ignored, so the monitor
    // keeps its last choice when the table has nothing selected.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (applying_) return;
        const auto selected = table_->selectionModel()->selectedRows();
        if (selected.isEmpty()) return;
        monitor_.setSelection(model_->rows()[static_cast<std::size_t>(selected.front().row())].id);
    });
    // These three changes can each alter which rows are shown or their order, so they lead to the
    // same full reload. A change of selection needs no new rows and is handled more cheaply.
    for (auto signal : {&SystemMonitorModel::processesChanged, &SystemMonitorModel::searchChanged,
                        &SystemMonitorModel::sortOrderChanged})
        connect(&monitor_, signal, this, &ProcessTable::reload);
    connect(&monitor_, &SystemMonitorModel::selectionChanged, this, &ProcessTable::showSelection);
    reload();
}

void ProcessTable::reload() {
    // Keep the scroll position across the reset.
    applying_ = true;
    // Has to be read before the reset and written after it, when the scroll bar's range fits the
    // new rows. Fewer rows shorten the range, and the bar then limits the value by itself.
    const int top = table_->verticalScrollBar()->value();
    model_->reload();
    table_->verticalScrollBar()->setValue(top);
    applying_ = false;
    const QString search = qtext(monitor_.search());
    // This also runs while the user types. `setText` would move the cursor to the end, so it is
    // called only when the text really differs.
    if (search_->text() != search) search_->setText(search);
    count_->setText(qtext(MonitorPresenter::rowCountText(model_->rows().size())));
    // Comes after `applying_` is cleared, since it sets and clears the flag itself. The selection
    // is found again by id, as the rows may have moved.
    showSelection();
    showSortIndicator();
    showOverlay();
}

// Mirrors the monitor's selection in the table. A selected process that the search hides clears
// the table's selection while the monitor keeps its own, so the row is selected again once it is
// back.
void ProcessTable::showSelection() {
    applying_ = true;
    const int row = monitor_.selection() ? model_->rowOf(*monitor_.selection()) : -1;
    if (row >= 0) {
        const QModelIndex index = model_->index(row, 0);
        // Sets the current index along with the selection, so the arrow keys go on from the
        // selected row.
        table_->selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        table_->selectionModel()->clearSelection();
    }
    applying_ = false;
}

void ProcessTable::showSortIndicator() {
    const auto& order = monitor_.sortOrder();
    // Without an order there is no column to mark, and the header is left as it is.
    if (order.empty()) return;
    int column = 0;
    for (int c = 0; c < ProcessTableModel::columns; ++c)
        if (ProcessTableModel::keyOf(c) == order.front().key) column = c;
    // Setting the indicator would make the header emit its change signal; this is display only, so
    // the signals are held back until the function ends.
    QSignalBlocker block(table_->horizontalHeader());
    // Qt's header draws its arrow pointing up for a descending order; the arrow here points the way
    // the values run down the table: down while the largest come first.
    table_->horizontalHeader()->setSortIndicator(column,
                                                 order.front().descending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// The first click on a column of figures puts the largest first, and on a column of text starts
// from the beginning of the alphabet; another click on the same column turns the order round.
// Clicking CPU twice gives descending, then ascending, and clicking the name after that gives
// ascending. The new order has this one key and replaces the old one.
void ProcessTable::sortByColumn(int column) {
    const ProcessSort::Key key = ProcessTableModel::keyOf(column);
    const auto& order = monitor_.sortOrder();
    bool descending = key != ProcessSort::Key::title && key != ProcessSort::Key::kind;
    if (!order.empty() && order.front().key == key) descending = !order.front().descending;
    monitor_.setSortOrder({ProcessSort{key, descending}});
    // Sets the arrow from the monitor's order, in case the header has changed its arrow by itself
    // on the click.
    showSortIndicator();
}

// The presenter decides from the number of rows and the search whether the table is covered and
// with what text. The busy bar is shown while the first reading is awaited, not when a search
// finds nothing.
void ProcessTable::showOverlay() {
    const auto overlay = MonitorPresenter::overlay(model_->rows().size(), monitor_.search());
    overlay_->setVisible(overlay != MonitorPresenter::Overlay::none);
    busy_->setVisible(overlay == MonitorPresenter::Overlay::reading);
    overlayText_->setText(qtext(MonitorPresenter::overlayText(overlay, monitor_.search())));
    overlay_->setGeometry(table_->viewport()->rect());
}

void ProcessTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    overlay_->setGeometry(table_->viewport()->rect());
}

// Refills the shared menu and returns it, still owned by this widget, or null when the id has no
// row. Each call deletes the actions of the previous one, so callers must not hold on to them.
QMenu* ProcessTable::menuFor(const std::string& id) {
    menu_->clear();
    const int at = model_->rowOf(id);
    if (at < 0) return nullptr;
    // A copy, because samples keep arriving while the menu is open and `reload` replaces the
    // model's rows. The actions below capture their values for the same reason, so they act on the
    // row the menu was opened for.
    const ProcessRow row = model_->rows()[static_cast<std::size_t>(at)];
    std::optional<std::string> monitorName;
    if (const auto& app = monitor_.processMonitor()) monitorName = app->name;
    const auto state = MonitorPresenter::rowMenu(row, monitorName);
    QAction* reveal = menu_->addAction(QCoreApplication::translate("Monitor", "Show in Files"), this,
                                       [this, row] { monitor_.reveal(row); });
    reveal->setObjectName(QStringLiteral("reveal"));
    reveal->setEnabled(state.canReveal);
    if (state.diskSpacePage) {
        // Offered just for rows that have a page to show. The page is captured by value, as
        // `state` is gone when the action runs, and the callback is tested because it may not be
        // set.
        QAction* space = menu_->addAction(QCoreApplication::translate("Monitor", "Show Its Disk Space"), this,
                                          [this, page = *state.diskSpacePage] {
                                              if (actions_.showPage) actions_.showPage(page);
                                          });
        space->setObjectName(QStringLiteral("showDiskSpace"));
    }
    menu_->addSeparator();
    QAction* copy =
        menu_->addAction(QCoreApplication::translate("Monitor", "Copy Name"), this, [this, title = row.title] {
            if (actions_.copyToClipboard) actions_.copyToClipboard(title);
        });
    copy->setObjectName(QStringLiteral("copyName"));
    if (state.openMonitorTitle) {
        QAction* open =
            menu_->addAction(qtext(*state.openMonitorTitle), this, [this] { monitor_.openProcessMonitor(); });
        open->setObjectName(QStringLiteral("openProcessMonitor"));
    }
    return menu_;
}

// Serves both the mouse and the keyboard and takes the row from the selection, which the caller
// has to set first. `popup` returns at once, so the table goes on updating under the open menu.
void ProcessTable::openMenu(QPoint globalPosition) {
    const auto selected = table_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    if (QMenu* menu = menuFor(model_->rows()[static_cast<std::size_t>(selected.front().row())].id))
        menu->popup(globalPosition);
}

// Uses the monitor's selection, which can name a process that has ended or is hidden by the
// search; without a visible row nothing happens.
void ProcessTable::revealSelection() {
    if (!monitor_.selection()) return;
    const int at = model_->rowOf(*monitor_.selection());
    if (at < 0) return;
    monitor_.reveal(model_->rows()[static_cast<std::size_t>(at)]);
}

bool ProcessTable::eventFilter(QObject* watched, QEvent* event) {
    // The overlay covers the rows' area whatever its size.
    if (watched == table_->viewport() && event->type() == QEvent::Resize)
        overlay_->setGeometry(table_->viewport()->rect());
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true ends the event here, so the table doesn't act on the same key press as
        // well.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            revealSelection();
            return true;
        }
        // The keyboard's ways to open a row menu: the Menu key and Shift+F10 with no other
        // modifier. The press is consumed even when no row is selected.
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            const auto selected = table_->selectionModel()->selectedRows();
            if (!selected.isEmpty()) {
                // There is no pointer position to use, so the menu opens at the lower left corner
                // of the selected row's first cell. `visualRect` is in the viewport's coordinates,
                // so the viewport has to do the mapping.
                const QRect cell = table_->visualRect(selected.front());
                openMenu(table_->viewport()->mapToGlobal(cell.bottomLeft()));
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace app

#include "moc_ProcessTable.cpp"
