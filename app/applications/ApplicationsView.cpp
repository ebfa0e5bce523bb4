/*
 * Shows the installed applications, or the files removed ones left behind, as tables in a stack
 * that also holds pages for loading and for empty results. One method, refresh(), reads the
 * model's page and writes it through the presenter into the header, the visible table and the
 * bottom bar; change signals, header clicks and the constructor call it. Input goes the other way:
 * buttons, double clicks, shortcuts and menus end in a command, and a selection is written into
 * the model's page. While refresh() fills a table the flag writing_ is set, so its own selection
 * changes are not taken for the user's. Widgets, models and the icon cache belong to the GUI
 * thread.
 */
#include "app/applications/ApplicationsView.h"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "app-evidence/LinuxApps.h"
#include "app/applications/ApplicationsFeature.h"
#include "app/applications/UninstallReviewSheet.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/EmptyState.h"
#include "app/core/FeatureServices.h"
#include "app/core/FormKit.h"
#include "app/core/Symbols.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "platform/apps/AppIcons.h"
#include "support/Paths.h"

namespace app {

namespace {

using AP = ApplicationsPresenter;
// In pixels. The delegate's layout, the row height and the test for a usable icon all go by it.
constexpr int appsIconSide = 20;
// Own roles start above Qt::UserRole so that they do not collide with Qt's. AppNameDelegate reads
// the second line of the name cell through this one.
constexpr int appsDetailRole = Qt::UserRole + 1;
constexpr int appsSecondaryRole = Qt::UserRole + 2;

QFont appsTabularFont(const QFont& base) {
    QFont font = base;
    // The system font's digits are tabular already; keep its family, ask for fixed-pitch digits.
    font.setStyleHint(font.styleHint(), QFont::PreferMatch);
    return font;
}

// Taken from the palette and not fixed, so that it suits light and dark themes.
QColor appsSecondary(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}

/// The name cell: the icon, then the name over its detail line in the caption size.
class AppNameDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws in two steps: the style paints an empty item with its background, selection and focus,
    // then the icon and the two lines are painted over it by hand.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem base = option;
        // This fills in the index's text and icon, so both have to be cleared after it; otherwise
        // the style would draw them beneath the lines painted here.
        initStyleOption(&base, index);
        base.text.clear();
        base.icon = QIcon();
        // Relies on the option naming its widget, as a view's options do.
        base.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
        const QRect area = option.rect.adjusted(6, 0, -4, 0);
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        icon.paint(painter, QRect(area.left(), area.center().y() - appsIconSide / 2, appsIconSide, appsIconSide));
        // In a cell 200 pixels wide starting at 0, the area runs from 6 to 195, the text starts at
        // 6 + 20 + 8 = 34 and has 195 - 34 = 161 pixels before it is elided.
        const int left = area.left() + appsIconSide + 8;
        QFont caption = option.font;
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        const QFontMetrics nameMetrics(option.font), captionMetrics(caption);
        // The two lines are centred as one block with a pixel between them. With heights 17 and 14
        // the block is 32 high; around a centre at 20 it starts at 4, and the detail line starts
        // at 22.
        const int total = nameMetrics.height() + 1 + captionMetrics.height();
        const int top = area.center().y() - total / 2;
        const int width = area.right() - left;
        // On a selected row both lines take the highlight's text colour, because the secondary
        // colour is not meant to be read on that background.
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        // The view goes on to paint other cells with the same painter, so pen and font are put
        // back at the end.
        painter->save();
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(QRect(left, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
        painter->setFont(caption);
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : appsSecondary(palette));
        painter->drawText(QRect(left, top + nameMetrics.height() + 1, width, captionMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          captionMetrics.elidedText(index.data(appsDetailRole).toString(), Qt::ElideRight, width));
        painter->restore();
    }

    // Uses the same fonts and gaps as paint(), so the two must be changed together. Only the name
    // counts for the width; a longer detail line is elided.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QFont caption = option.font;
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        // With line heights 17 and 14 this gives 17 + 1 + 14 + 8 = 40 pixels.
        const int height = QFontMetrics(option.font).height() + 1 + QFontMetrics(caption).height() + 8;
        const int width = QFontMetrics(option.font).horizontalAdvance(index.data(Qt::DisplayRole).toString());
        // The 18 is the sum of paint()'s horizontal gaps: 6 at the left, 8 after the icon and 4 at
        // the right.
        return {appsIconSide + 18 + width, std::max(height, appsIconSide + 8)};
    }
};

QProgressBar* appsBusyIndicator(QWidget* parent) {
    auto* busy = new QProgressBar(parent);
    // A range from 0 to 0 makes the bar show endless motion instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(40, 10);
    busy->setAccessibleName(QString());
    return busy;
}

QFrame* appsDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The braces follow the order of Cell's fields: text, detail, tooltip, accessible text, secondary,
// right aligned. The cells written out in refreshTables depend on the same order, so a new field
// has to be added in all these places.
ApplicationsTableModel::Cell appsSizeCell(const SizeTextPresentation& size, const std::string& tooltip = {}) {
    return {qtext(size.text), {}, qtext(tooltip), qtext(size.accessibleName), size.secondary, true};
}

}  // namespace

// ---- SizeText and FileIcon ----

SizeText::SizeText(const SizeTextPresentation& size, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("sizeText"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFont(appsTabularFont(font()));
    setSize(size);
}

void SizeText::setSize(const SizeTextPresentation& size) {
    setText(qtext(size.text));
    setAccessibleName(qtext(size.accessibleName));
    QPalette palette = this->palette();
    // Both colours come from a default palette and not from the label's own, which an earlier call
    // may have changed. A label that was secondary therefore gets its normal colour back.
    palette.setColor(QPalette::WindowText,
                     size.secondary ? appsSecondary(QPalette()) : QPalette().color(QPalette::WindowText));
    setPalette(palette);
}

// Finds an icon by the application's form and falls back in steps: the icon of the Flatpak or
// bundle, then the system's icon for the file, then a symbol. The result is not null unless the
// symbol itself is.
QIcon pathIcon(const std::string& path) {
    // Lives as long as the process and is never emptied, so an icon that changes on disk is seen
    // only after a restart. There is no lock; callers must be on the GUI thread, where icons
    // belong anyway.
    static QHash<QString, QIcon> cache;
    const QString key = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    if (auto found = cache.find(key); found != cache.end()) return *found;
    QIcon icon;
    // Only the path and the identifier are known here, so the form is judged from an identity with
    // just these two set.
    app_evidence::AppIdentity identity;
    identity.path = path;
    identity.bundleID = support::lastPathComponent(path);  // a Flatpak's deploy folder is named by its id
    const auto form = app_evidence::formOf(identity);
    if (form == app_evidence::AppForm::flatpak) {
        // Each step may find nothing: no icon name, no desktop entry, or an entry whose name the
        // theme lacks. The icon then stays null and the fallback below takes over.
        if (auto name = app_evidence::flatpakIconName(path))
            if (auto entry = platform::desktopEntryIcon(*name)) {
                // An icon given as a file goes before a name to look up in the theme.
                if (!entry->file.empty())
                    icon = QIcon(qtext(entry->file));
                else if (QIcon::hasThemeIcon(qtext(entry->themeName)))
                    icon = QIcon::fromTheme(qtext(entry->themeName));
            }
    } else if (form == app_evidence::AppForm::bundle) {
        // Forms other than Flatpak and bundle have no branch of their own and go on to the file
        // icon.
        if (auto file = platform::bundleIconFile(path)) icon = QIcon(qtext(*file));
    }
    // An icon made from a file name is not null even when the file cannot be read, because QIcon
    // loads it later. Asking for a pixmap shows whether there is a picture at all.
    if (icon.isNull() || icon.pixmap(appsIconSide).isNull()) icon = QFileIconProvider().icon(QFileInfo(key));
    if (icon.isNull()) icon = symbolIcon("app");
    // Fallbacks are kept too, so a path without an icon of its own is not searched on every
    // repaint.
    cache.insert(key, icon);
    return icon;
}

FileIcon::FileIcon(const std::string& path, int size, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("fileIcon"));
    setPixmap(pathIcon(path).pixmap(size, size));
    // QIcon may give a smaller pixmap than asked for; the fixed size keeps the space the same for
    // each icon.
    setFixedSize(size, size);
    setAccessibleName(QString());
}

// ---- the table model ----

ApplicationsTableModel::ApplicationsTableModel(std::vector<QString> titles, QObject* parent)
    : QAbstractTableModel(parent), titles_(std::move(titles)) {}

void ApplicationsTableModel::setRows(std::vector<Row> rows) {
    // A refresh often brings the same rows. Leaving early spares the view a reset, which would
    // throw away its selection and current cell.
    if (rows == rows_) return;
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Searches from the top and gives -1 when the identifier is not in the table, for example because
// the application has gone since it was selected.
int ApplicationsTableModel::rowOf(const std::string& id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) return static_cast<int>(i);
    return -1;
}

// The table is flat: a cell has no children, which Qt expects to be told as 0 for a valid parent.
int ApplicationsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ApplicationsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant ApplicationsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    // Each row must bring as many cells as there are titles; setRows does not test this.
    // refreshTables puts four cells into each row for the four titles.
    const Cell& cell = row.cells[static_cast<std::size_t>(index.column())];
    switch (role) {
        case Qt::DisplayRole:
            return cell.text;
        case appsDetailRole:
            return cell.detail;
        case appsSecondaryRole:
            return cell.secondary;
        case Qt::ToolTipRole:
            return cell.tooltip.isEmpty() ? QVariant() : QVariant(cell.tooltip);
        case Qt::AccessibleTextRole:
            // Screen readers get the cell's own spoken wording where there is one, and the visible
            // text otherwise.
            return cell.accessible.isEmpty() ? cell.text : cell.accessible;
        case Qt::AccessibleDescriptionRole:
            return cell.detail.isEmpty() ? QVariant() : QVariant(cell.detail);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(cell.rightAligned ? Qt::AlignRight | Qt::AlignVCenter
                                                         : Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            // This reaches the columns drawn by the standard delegate. The name column chooses its
            // own pens in AppNameDelegate.
            if (cell.secondary) return appsSecondary(QPalette());
            return {};
        case Qt::DecorationRole:
            // Without this test every column would show the icon, since the standard delegate
            // draws any decoration it is given.
            if (index.column() != 0) return {};
            // Rows of removed applications come with an empty path, as there is nothing left on
            // disk to take an icon from, and get the dashed symbol.
            return row.iconPath.empty() ? symbolIcon("app.dashed") : pathIcon(row.iconPath);
        default:
            return {};
    }
}

QVariant ApplicationsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return titles_[static_cast<std::size_t>(section)];
    // Columns 1 and 2 hold sizes or counts in both tables; their titles are aligned to the right
    // like the cells refreshTables makes for them.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == 1 || section == 2 ? Qt::AlignRight | Qt::AlignVCenter
                                                                : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// ---- the page ----

ApplicationsView::ApplicationsView(ApplicationsFeature& applications, const MapToolsFeature& mapTools,
                                   const CleanupFeature& cleanup, const ScanFeature& scan,
                                   const FeatureServices& services, ApplicationsCommands commands, QWidget* parent)
    : QWidget(parent),
      applications_(applications),
      mapTools_(mapTools),
      cleanup_(cleanup),
      scan_(scan),
      services_(services),
      commands_(std::move(commands)) {
    // The order below matters in places: the tables need the stack and both models, and the
    // closing refresh() needs every widget. Titles, texts and visibility that depend on the model
    // are left empty here and set by refresh().
    setObjectName(QStringLiteral("applicationsPage"));
    // A replaceable function that asks the clock at each call. Without a clock it gives a default
    // date.
    now = [this] { return services_.environment().clock ? services_.environment().clock->now() : support::Date{}; };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("applicationsHeader"));
    auto* headerLayout = new QVBoxLayout(header_);
    headerLayout->setContentsMargins(16, 12, 16, 12);
    headerLayout->setSpacing(4);
    title_ = headingLabel(QString(), 1.2, header_);
    title_->setObjectName(QStringLiteral("applicationsTitle"));
    subtitle_ = new QLabel(header_);
    subtitle_->setObjectName(QStringLiteral("applicationsSubtitle"));
    subtitle_->setWordWrap(true);
    subtitle_->setFont(appsTabularFont(subtitle_->font()));
    makeSecondary(subtitle_);
    accessNote_ =
        symbolLine("lock",
                   QCoreApplication::translate(
                       "Applications", "Without Full Disk Access, other apps' containers can't be measured or moved."),
                   true, header_);
    accessNote_->setObjectName(QStringLiteral("accessNote"));
    headerLayout->addWidget(title_);
    headerLayout->addWidget(subtitle_);
    headerLayout->addWidget(accessNote_);
    layout->addWidget(header_);
    headerDivider_ = appsDivider(this);
    layout->addWidget(headerDivider_);

    // Holds the five possible contents, of which refresh() shows one at a time.
    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("applicationsContent"));
    loading_ = new QWidget(stack_);
    loading_->setObjectName(QStringLiteral("applicationsLoading"));
    {
        auto* column = new QVBoxLayout(loading_);
        column->addStretch();
        column->addWidget(appsBusyIndicator(loading_), 0, Qt::AlignHCenter);
        auto* label = new QLabel(
            QCoreApplication::translate("Applications", "Finding apps and their files in the data folders…"), loading_);
        makeSecondary(label);
        column->addWidget(label, 0, Qt::AlignHCenter);
        column->addStretch();
    }
    nothingLeft_ = new EmptyState(
        "checkmark.circle", QCoreApplication::translate("Applications", "Nothing Left Behind"),
        QCoreApplication::translate("Applications", "No files of apps that are gone were found in the data folders."),
        {}, stack_);
    nothingLeft_->setObjectName(QStringLiteral("nothingLeftBehind"));
    // The text is chosen once, here, by whether the program works on a fixture root.
    noApps_ = new EmptyState("square.grid.2x2", QCoreApplication::translate("Applications", "No Apps Found"),
                             qtext(ApplicationsPresenter::noAppsText(!services_.environment().places.fixtureRoot)), {},
                             stack_);
    noApps_->setObjectName(QStringLiteral("noAppsFound"));
    // The order of the titles fixes the column numbers. The sort keys, the widths, the alignment
    // in headerData and the cells in refreshTables all count on it.
    installedModel_ = new ApplicationsTableModel(
        {QCoreApplication::translate("Applications", "Name"), QCoreApplication::translate("Applications", "App Size"),
         QCoreApplication::translate("Applications", "Data Files"),
         QCoreApplication::translate("Applications", "Last Opened")},
        this);
    removedModel_ = new ApplicationsTableModel(
        {QCoreApplication::translate("Applications", "Name"), QCoreApplication::translate("Applications", "Size"),
         QCoreApplication::translate("Applications", "Items"), QCoreApplication::translate("Applications", "Removed")},
        this);
    // makeTable tells the two tables apart by comparing its model with installedModel_, so the
    // models have to be created before this.
    installed_ =
        makeTable(installedModel_, "installedApps", QCoreApplication::translate("Applications", "Installed Apps"));
    removed_ = makeTable(removedModel_, "removedApps", QCoreApplication::translate("Applications", "Left Behind"));
    // Columns: name free, then min / ideal widths.
    const std::pair<int, int> installedWidths[] = {{70, 90}, {80, 100}, {90, 120}};
    const std::pair<int, int> removedWidths[] = {{70, 90}, {50, 60}, {100, 130}};
    // Starts at 1, because column 0 stretches over whatever width the others leave.
    for (int column = 1; column < 4; ++column) {
        // The ideal width gets 20 pixels more: the installed table's columns start at 110, 120 and
        // 140, those of the removed table at 110, 80 and 150.
        installed_->horizontalHeader()->resizeSection(column, installedWidths[column - 1].second + 20);
        removed_->horizontalHeader()->resizeSection(column, removedWidths[column - 1].second + 20);
    }
    for (QWidget* page : std::initializer_list<QWidget*>{loading_, nothingLeft_, removed_, noApps_, installed_})
        stack_->addWidget(page);
    layout->addWidget(stack_, 1);
    layout->addWidget(appsDivider(this));

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("applicationsBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 10, 16, 10);
    // The moving bar and its text share one container, so refresh() can hide both with a single
    // call.
    progress_ = new QWidget(bar);
    {
        auto* row = new QHBoxLayout(progress_);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(appsBusyIndicator(progress_));
        progressText_ = new QLabel(progress_);
        progressText_->setObjectName(QStringLiteral("applicationsProgress"));
        makeSecondary(progressText_);
        row->addWidget(progressText_);
    }
    refresh_ = formButton(QCoreApplication::translate("Applications", "Refresh"), bar);
    refresh_->setObjectName(QStringLiteral("refreshApplications"));
    refresh_->setToolTip(QCoreApplication::translate("Applications", "Look for apps and their files again"));
    main_ = formButton(QString(), bar);
    main_->setObjectName(QStringLiteral("applicationsMainAction"));
    barLayout->addWidget(progress_);
    barLayout->addStretch(1);
    barLayout->addWidget(refresh_);
    barLayout->addWidget(main_);
    layout->addWidget(bar);

    connect(refresh_, &QPushButton::clicked, this, [this] {
        // A click on Refresh forces a new load, unlike showing the page, which passes false.
        if (commands_.loadApplications) commands_.loadApplications(true);
    });
    connect(main_, &QPushButton::clicked, this, &ApplicationsView::mainAction);
    // Return and the keypad's Enter are different keys to Qt, so each needs its own shortcut.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        // Active only while the focus is inside this page, so the keys stay free for the rest of
        // the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The shortcut does not go through the button, so the button's state has to be tested
            // here; otherwise the keys would start what the button refuses.
            if (main_->isEnabled()) mainAction();
        });
    }

    // Every signal leads to the same full refresh, so it makes no difference which one comes or
    // how many come in a row.
    connect(&applications_, &ApplicationsFeature::applicationsPageChanged, this, &ApplicationsView::refresh);
    connect(&applications_, &ApplicationsFeature::uninstallReviewChanged, this, &ApplicationsView::refresh);
    connect(&mapTools_, &MapToolsFeature::sizeModeChanged, this, &ApplicationsView::refresh);
    // The page depends on cleanup and scan as well, because canBeginUninstall is asked with both.
    // Without these signals the main button would keep an outdated state.
    for (auto signal : {&CleanupFeature::isPuttingBackChanged, &CleanupFeature::isEmptyingTrashChanged,
                        &CleanupFeature::reviewChanged})
        connect(&cleanup, signal, this, &ApplicationsView::refresh);
    connect(&scan, &ScanFeature::isUpdatingScanChanged, this, &ApplicationsView::refresh);
    refresh();
}

// Builds either table; what differs is the model, the name and the flag installed, which the
// connections carry to the shared handlers.
QTableView* ApplicationsView::makeTable(ApplicationsTableModel* tableModel, const char* name,
                                        const QString& accessibleName) {
    auto* table = new QTableView(stack_);
    table->setObjectName(QString::fromLatin1(name));
    table->setAccessibleName(accessibleName);
    table->setModel(tableModel);
    // The view does not take ownership of a delegate, so the table is made its parent and deletes
    // it.
    table->setItemDelegateForColumn(0, new AppNameDelegate(table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Turns a right click into customContextMenuRequested, which is connected below.
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->setMinimumHeight(160);
    table->setWordWrap(false);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    const QFontMetrics metrics(table->font());
    // The height is set for all rows at once, as the view does not ask the delegate for it unless
    // told to resize. With a font 17 pixels high it is 2 * 17 + 10 = 44, which leaves room for the
    // name, the smaller detail line and the gaps.
    table->verticalHeader()->setDefaultSectionSize(std::max(appsIconSide + 8, metrics.height() * 2 + 10));
    auto* columns = table->horizontalHeader();
    columns->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column) columns->setSectionResizeMode(column, QHeaderView::Interactive);
    columns->setMinimumSectionSize(50);
    columns->setSectionsClickable(true);
    // Only the arrow is switched on, not the view's own sorting: the presenter decides the order
    // and refreshTables writes the rows in it.
    columns->setSortIndicatorShown(true);
    const bool installed = tableModel == installedModel_;
    connect(columns, &QHeaderView::sectionClicked, this, [this, installed](int column) {
        auto& sort = installed ? installedSort_ : removedSort_;
        // A click on the column that leads the sort turns its direction round; a click on another
        // column starts ascending. Size descending, then a click on size, gives size ascending.
        const bool ascending = !sort.empty() && sort.front().column == column ? !sort.front().ascending : true;
        sort = AP::sortedBy(sort, column, ascending);
        // The sort order belongs to this view and not to the model, so no signal would bring the
        // change to the table.
        refresh();
    });
    // The selection model comes into being with setModel, so this connection has to follow it. A
    // later setModel on the table would replace the object and lose the connection.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, installed] { writeSelection(installed); });
    connect(table, &QAbstractItemView::doubleClicked, this, [this, installed, tableModel](const QModelIndex& index) {
        if (!index.isValid()) return;
        // The identifier is looked up by the row at the moment of the click, as the rows may have
        // been reordered since the table was built.
        open(installed, tableModel->rows()[static_cast<std::size_t>(index.row())].id);
    });
    connect(table, &QWidget::customContextMenuRequested, this,
            [this, installed](const QPoint& position) { showMenu(installed, position); });
    return table;
}

void ApplicationsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Happens each time the page is shown, also when its window comes back from being minimized,
    // so it asks without force.
    if (commands_.loadApplications) commands_.loadApplications(false);
}

// Writes the whole page from the model's present state and keeps nothing from the last call but
// the sort orders and the content shown. It can be called at any time and any number of times.
void ApplicationsView::refresh() {
    const ApplicationsPage& page = applications_.applicationsPage();
    const auto mode = mapTools_.sizeMode();
    const bool canBegin = applications_.canBeginUninstall(cleanup_, scan_);

    const auto header = AP::header(page, mode);
    header_->setVisible(header.has_value());
    // The line goes with the header; otherwise it would stay at the top of the page with nothing
    // above it.
    headerDivider_->setVisible(header.has_value());
    if (header) {
        title_->setText(qtext(header->title));
        subtitle_->setText(qtext(header->subtitle));
        accessNote_->setVisible(header->showsAccessNote);
    }

    const auto content = AP::content(page);
    // A table shown anew starts at its default order.
    if (content != shown_) {
        if (content == ApplicationsContent::installedTable) installedSort_ = AP::defaultSort();
        if (content == ApplicationsContent::removedTable) removedSort_ = AP::defaultSort();
    }
    // Has to be set after the comparison above, which needs the old value, and before
    // refreshTables, which fills the table named here.
    shown_ = content;
    switch (content) {
        case ApplicationsContent::loading:
            stack_->setCurrentWidget(loading_);
            break;
        case ApplicationsContent::nothingLeftBehind:
            stack_->setCurrentWidget(nothingLeft_);
            break;
        case ApplicationsContent::removedTable:
            stack_->setCurrentWidget(removed_);
            break;
        case ApplicationsContent::noApps:
            stack_->setCurrentWidget(noApps_);
            break;
        case ApplicationsContent::installedTable:
            stack_->setCurrentWidget(installed_);
            break;
    }
    refreshTables(page, mode);

    const auto bar = AP::bar(page, canBegin);
    progress_->setVisible(bar.showsProgress);
    progressText_->setText(qtext(bar.progressText));
    refresh_->setEnabled(bar.refreshEnabled);
    main_->setText(qtext(bar.mainTitle));
    main_->setEnabled(bar.mainEnabled);
    main_->setToolTip(qtext(bar.mainHelp));
}

// Fills only the table that is shown; the other one keeps its old rows until its turn comes.
void ApplicationsView::refreshTables(const ApplicationsPage& page, node_model::SizeMode mode) {
    // Read once, so that all rows are worded against the same moment.
    const support::Date date = now ? now() : support::Date{};
    // Selecting or clearing rows below sends selectionChanged. Without the flag writeSelection
    // would change the model in the middle of writing it to the table.
    writing_ = true;
    if (shown_ == ApplicationsContent::installedTable) {
        std::vector<ApplicationsTableModel::Row> rows;
        rows.reserve(page.rows.size());
        // The presenter gives positions in page.rows in display order, so the page itself is not
        // reordered.
        for (std::size_t index : AP::sortInstalled(page.rows, mode, installedSort_)) {
            const auto text = AP::installedRow(page.rows[index], mode, page.isMeasuring, date);
            // The identifier is given twice, the second time as the path from which the icon is
            // taken.
            ApplicationsTableModel::Row row{text.id, text.id, {}};
            // The name is repeated as the tooltip, because the cell may show it elided.
            row.cells.push_back({qtext(text.name), qtext(text.detail), qtext(text.name), {}, false, false});
            row.cells.push_back(appsSizeCell(text.appSize));
            if (text.libraryFiles)
                row.cells.push_back(appsSizeCell(*text.libraryFiles, text.libraryHelp));
            else
                row.cells.push_back({QCoreApplication::translate("Applications", "None"), {}, {}, {}, true, true});
            row.cells.push_back(
                {qtext(text.lastOpened), {}, {}, qtext(text.lastOpenedAccessible), !text.lastOpenedKnown, false});
            rows.push_back(std::move(row));
        }
        installedModel_->setRows(std::move(rows));
        // The arrow shows the leading key only. Taking the front needs a list that is not empty;
        // refresh() puts the default order in when the table comes up.
        const auto& sort = installedSort_.front();
        installed_->horizontalHeader()->setSortIndicator(sort.column,
                                                         sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        // The selection is restored by identifier, since new rows or another order can move it to
        // another place. If the application is no longer there, the table shows no selection,
        // while the page's value is left alone.
        const int selected = page.selection ? installedModel_->rowOf(*page.selection) : -1;
        if (selected >= 0)
            installed_->selectRow(selected);
        else
            installed_->clearSelection();
    }
    if (shown_ == ApplicationsContent::removedTable) {
        std::vector<ApplicationsTableModel::Row> rows;
        rows.reserve(page.removed.size());
        for (std::size_t index : AP::sortRemoved(page.removed, removedSort_)) {
            const auto text = AP::removedRow(page.removed[index], mode, date);
            // The icon path is left empty, which makes the model show the dashed symbol.
            ApplicationsTableModel::Row row{text.id, {}, {}};
            row.cells.push_back({qtext(text.name), qtext(text.detail), qtext(text.name), {}, false, false});
            row.cells.push_back(appsSizeCell(text.size));
            row.cells.push_back({qtext(text.items), {}, {}, {}, false, true});
            // The date of removal is always in the secondary colour; its tooltip brings the
            // presenter's longer wording.
            row.cells.push_back({qtext(text.removed), {}, qtext(text.removedHelp), {}, true, false});
            rows.push_back(std::move(row));
        }
        removedModel_->setRows(std::move(rows));
        const auto& sort = removedSort_.front();
        removed_->horizontalHeader()->setSortIndicator(sort.column,
                                                       sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        const int selected = page.removedSelection ? removedModel_->rowOf(*page.removedSelection) : -1;
        if (selected >= 0)
            removed_->selectRow(selected);
        else
            removed_->clearSelection();
    }
    // Every way through this method must come here. A return before it would leave the flag set,
    // and later selections by the user would be ignored.
    writing_ = false;
}

// Carries a selection made by the user from the table to the model's page.
void ApplicationsView::writeSelection(bool installed) {
    if (writing_) return;
    QTableView* table = installed ? installed_ : removed_;
    auto* tableModel = installed ? installedModel_ : removedModel_;
    const auto rows = table->selectionModel()->selectedRows();
    std::optional<std::string> id;
    // The tables allow a single selected row, so the first is the only one. With none selected the
    // identifier stays empty and clears the page's selection.
    if (!rows.isEmpty()) id = tableModel->rows()[static_cast<std::size_t>(rows.front().row())].id;
    // If the change leads back to refresh(), that selects the same row with writing_ set, and the
    // round ends there.
    applications_.mutateApplicationsPage(
        [&](ApplicationsPage& page) { (installed ? page.selection : page.removedSelection) = id; });
}

// The one place where an identifier becomes a command: an uninstall for an installed application,
// a leftover review for a removed one. A command that is not set is passed over.
void ApplicationsView::open(bool installed, const std::string& id) {
    const auto& begin = installed ? commands_.beginUninstall : commands_.beginLeftoverReview;
    if (begin) begin(id);
}

void ApplicationsView::mainAction() {
    const auto& page = applications_.applicationsPage();
    // Goes by the page's tab and by the selection kept in the model, not by the widgets. With
    // nothing selected nothing happens.
    if (page.tab == ApplicationsPage::Tab::removed) {
        if (const auto* removed = page.selectedRemovedApp()) open(false, removed->id);
    } else if (const auto* row = page.selectedRow()) {
        open(true, row->id());
    }
}

void ApplicationsView::showMenu(bool installed, const QPoint& position) {
    QTableView* table = installed ? installed_ : removed_;
    auto* tableModel = installed ? installedModel_ : removedModel_;
    // The position of this signal is relative to the table's viewport, which is what indexAt
    // expects, so it is used unchanged.
    const QModelIndex index = table->indexAt(position);
    std::vector<std::string> ids;
    // A click below the last row leaves the list empty, and the presenter decides what that menu
    // holds; without entries none is opened.
    if (index.isValid()) ids.push_back(tableModel->rows()[static_cast<std::size_t>(index.row())].id);
    const auto& page = applications_.applicationsPage();
    const bool canBegin = applications_.canBeginUninstall(cleanup_, scan_);
    const auto items =
        installed ? AP::installedMenu(page.rows, ids, canBegin) : AP::removedMenu(page.removed, ids, canBegin);
    if (items.empty()) return;
    // Keeps just one menu alive. The old one is deleted through the event loop, as it may still be
    // handling the event that led here.
    if (menu_) menu_->deleteLater();
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("applicationsMenu"));
    for (const auto& item : items) {
        QAction* action = menu_->addAction(qtext(item.title));
        action->setEnabled(item.enabled);
        // The entry is captured by value: the list is gone when the user picks something, because
        // popup() does not wait.
        connect(action, &QAction::triggered, this, [this, item] {
            // Showing files needs no review and works on the entry's paths. Any other action goes
            // through open(), with uninstall leading to the installed side and the rest to the
            // leftover review.
            if (item.action == ApplicationsMenuItem::Action::show)
                applications_.revealPaths(services_, item.paths);
            else
                open(item.action == ApplicationsMenuItem::Action::uninstall, item.id);
        });
    }
    // Returns at once, unlike exec(), so the page goes on refreshing while the menu is open. The
    // viewport does the mapping because the position is its own.
    menu_->popup(table->viewport()->mapToGlobal(position));
}

}  // namespace app

#include "moc_ApplicationsView.cpp"
