/*
 * Shows the sidebar column: a scrolling part with the location list, the storage gauge and an
 * optional section set from outside, above a Trash bar that stays in place. Changes in the model
 * arrive as signals at SidebarView::refresh, which recomputes the rows and passes the call on to
 * the gauge and the Trash bar; those two connect to no model signals themselves. Clicks go the
 * other way, into ModelCommands or a feature's setters, or up as a request for a window. Layout
 * changes end in fitWidth, which keeps the column wide enough for its texts.
 */
#include "app/shell/SidebarView.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/applications/ApplicationsFeature.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/Appearance.h"
#include "app/core/Symbols.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/AppModel.h"
#include "app/shell/ModelCommands.h"

namespace app {

namespace {

QLabel* header(const QString& title, QWidget* parent) {
    auto* label = new QLabel(title, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setContentsMargins(8, 8, 8, 2);
    return label;
}

/// The column's width while its texts fit: what the window gives it between these.
constexpr int narrowest = 250, widest = 360;

// Qt 6.4 cannot ask a font for tabular digits; the system font's digits are of equal width on the
// desktops' default fonts.
QFont tabularFont(QFont font) {
    return font;
}

}  // namespace

// ---- the gauge ----

GaugeRing::GaugeRing(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QCoreApplication::translate("Shell", "Used"));
    setFixedSize(sizeHint());
}

void GaugeRing::setValue(double fraction, const QString& text) {
    fraction_ = fraction;
    text_ = text;
    update();
}

void GaugeRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = 5;
    // A pen paints half its width on each side of the line. With the ring inset by 5, its outer
    // edge lies 2.5 inside the widget, so the stroke isn't clipped.
    const QRectF ring = QRectF(rect()).adjusted(width, width, -width, -width);
    QPen track(palette().color(QPalette::Mid), width, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(track);
    painter.drawEllipse(ring);
    if (fraction_ > 0) {
        QPen used(palette().color(QPalette::Highlight), width, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(used);
        // Qt counts arc angles in sixteenths of a degree, from three o'clock and counterclockwise.
        // 90 * 16 therefore starts at the top, and the negative span runs clockwise: 0.25 gives
        // -1440, a quarter turn that ends at three o'clock.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(fraction_ * 360 * 16));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    QFont font = tabularFont(this->font());
    font.setPointSizeF(font.pointSizeF() * 0.8);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

DiskGaugeView::DiskGaugeView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    ring_ = new GaugeRing(this);
    row->addWidget(ring_);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    int index = 0;
    // The order of the titles fixes the indexes used in refresh: 0 total, 1 used, 2 available, 3
    // reserved. Inserting a title means changing those and the test for 3 below.
    for (const QString& title :
         {QCoreApplication::translate("Shell", "Total"), QCoreApplication::translate("Shell", "Used"),
          QCoreApplication::translate("Shell", "Available"),
          QCoreApplication::translate("Shell", "Reserved by the system")}) {
        auto* label = new QLabel(title, this);
        // A title longer than the column wraps (in a language with longer words).
        label->setWordWrap(true);
        titles_.push_back(label);
        showAsSecondaryText(label);
        auto* value = new QLabel(this);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFont(tabularFont(value->font()));
        values_.push_back(value);
        // By now the fourth pair is in titles_ and values_, so leaving the loop here just keeps it
        // out of the grid.
        if (index == 3) break;  // the reserved blocks have a line of their own, below
        grid->addWidget(label, index, 0);
        grid->addWidget(value, index, 1);
        ++index;
    }
    grid->setColumnStretch(1, 1);
    row->addLayout(grid, 1);
    column->addLayout(row);
    // Its title is too long to sit beside the ring: it spans the section's width.
    auto* reserved = new QHBoxLayout;
    reserved->setSpacing(8);
    reserved->addWidget(titles_[3]);
    reserved->addWidget(values_[3], 1);
    column->addLayout(reserved);

    safeToRemove_ = new QPushButton(symbolIcon("checkmark.circle"), QString(), this);
    safeToRemove_->setFlat(true);
    safeToRemove_->setToolTip(
        QCoreApplication::translate("Shell", "Light up the items that are safe to remove on the map"));
    QFont semibold = tabularFont(safeToRemove_->font());
    semibold.setWeight(QFont::DemiBold);
    safeToRemove_->setFont(semibold);
    connect(safeToRemove_, &QPushButton::clicked, this, [this] { ModelCommands::highlightSafeToRemove(model_); });
    column->addWidget(safeToRemove_, 0, Qt::AlignLeft);
}

void DiskGaugeView::refresh() {
    // Without a meter the old texts stay as they are; SidebarView hides the whole storage section
    // in that case, so they aren't seen.
    if (!model_.scan().meter()) return;
    const auto gauge = diskGauge(*model_.scan().meter());
    ring_->setValue(gauge.usedFraction, QString::fromStdString(gauge.percentText));
    ring_->setAccessibleDescription(QString::fromStdString(gauge.percentText));
    ring_->setAccessibleName(QString::fromStdString(gauge.accessibilityLabel));
    values_[0]->setText(QString::fromStdString(gauge.total));
    values_[1]->setText(QString::fromStdString(gauge.used));
    values_[2]->setText(QString::fromStdString(gauge.available));
    // Free blocks only the system may use: neither used nor available to the user, as df counts them.
    values_[3]->setText(QString::fromStdString(gauge.reserved));
    titles_[3]->setVisible(!gauge.reserved.empty());
    values_[3]->setVisible(!gauge.reserved.empty());
    const auto safe =
        safeToRemoveSize(model_.scan().activity(), model_.scan().document().get(), model_.mapTools().sizeMode());
    safeToRemove_->setVisible(safe.has_value());
    if (safe) safeToRemove_->setText(QString::fromStdString(safeToRemoveTitle(*safe)));
}

// ---- the Trash bar ----

TrashBar::TrashBar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    auto* bar = new QWidget(this);
    bar->setAccessibleName(QCoreApplication::translate("Shell", "Trash"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    symbol_ = new QLabel(bar);
    row->addWidget(symbol_);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(new QLabel(QCoreApplication::translate("Shell", "Trash"), bar));
    summary_ = new QLabel(bar);
    showAsSecondaryText(summary_);
    QFont caption = tabularFont(summary_->font());
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    summary_->setFont(caption);
    lines->addWidget(summary_);
    row->addLayout(lines);
    row->addStretch(1);
    row->addSpacing(4);

    history_ = new QToolButton(bar);
    history_->setIcon(symbolIcon("clock.arrow.circlepath"));
    history_->setText(QCoreApplication::translate("Shell", "Cleanup History"));
    history_->setAccessibleName(QCoreApplication::translate("Shell", "Cleanup History"));
    history_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    history_->setAutoRaise(true);
    history_->setToolTip(QCoreApplication::translate("Shell", "Show past cleanups, and put items back"));
    // The bar doesn't open the window itself: it names the window in a signal, which SidebarView
    // emits onward.
    connect(history_, &QToolButton::clicked, this, [this] { Q_EMIT openWindowRequested("cleanup-history"); });
    row->addWidget(history_);

    empty_ = new QPushButton(bar);
    empty_->setToolTip(
        QCoreApplication::translate("Shell", "Erase what's in the Trash for good, after a confirmation"));
    connect(empty_, &QPushButton::clicked, this, [this] {
        // The button's enabled state dates from the last refresh, so the condition is asked again
        // at the click. Nothing is erased here; the click sets the flag for the confirmation.
        if (ModelCommands::canEmptyTrash(model_)) model_.cleanup().setShowsEmptyTrashConfirmation(true);
    });
    row->addWidget(empty_);
    column->addWidget(bar);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
}

void TrashBar::refresh() {
    const auto symbolName = trashSymbol(model_.cleanup().trashSummary());
    symbol_->setPixmap(symbolIcon(symbolName).pixmap(20, 20));
    symbol_->setObjectName(QString::fromStdString(symbolName));
    summary_->setText(
        QString::fromStdString(trashSummaryText(model_.cleanup().trashSummary(), model_.mapTools().sizeMode())));
    empty_->setText(QString::fromStdString(emptyTrashTitle(model_.cleanup().isEmptyingTrash())));
    empty_->setEnabled(ModelCommands::canEmptyTrash(model_));
}

// ---- the column ----

SidebarView::SidebarView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setMinimumWidth(narrowest);
    setMaximumWidth(widest);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content_ = content;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(4, 4, 4, 4);
    column_->setSpacing(2);

    column_->addWidget(header(QCoreApplication::translate("Shell", "Locations"), content));
    locations_ = new QListWidget(content);
    locations_->setFrameShape(QFrame::NoFrame);
    locations_->setTextElideMode(Qt::ElideMiddle);
    // The list doesn't scroll by itself: refresh gives it the height of its rows, and the
    // surrounding area scrolls.
    locations_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    locations_->setIconSize(QSize(18, 18));
    locations_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(locations_, &QListWidget::itemClicked, this, &SidebarView::rowClicked);
    // itemClicked answers the mouse and itemActivated the Return key. Where the platform activates
    // items on a single click, one click sends both, so rowClicked has to tolerate running twice.
    connect(locations_, &QListWidget::itemActivated, this, &SidebarView::rowClicked);
    column_->addWidget(locations_);
    chooseFolder_ = new QPushButton(symbolIcon("folder.badge.plus"),
                                    QCoreApplication::translate("Shell", "Choose Folder…"), content);
    chooseFolder_->setFlat(true);
    connect(chooseFolder_, &QPushButton::clicked, this, [this] {
        if (ModelCommands::canScan(model_)) model_.settings().setShowsFolderPicker(true);
    });
    column_->addWidget(chooseFolder_, 0, Qt::AlignLeft);

    storage_ = new QWidget(content);
    auto* storageColumn = new QVBoxLayout(storage_);
    storageColumn->setContentsMargins(0, 0, 0, 0);
    storageColumn->addWidget(header(QCoreApplication::translate("Shell", "Storage"), storage_));
    gauge_ = new DiskGaugeView(model_, storage_);
    storageColumn->addWidget(gauge_);
    column_->addWidget(storage_);
    column_->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    trashBar_ = new TrashBar(model_, this);
    connect(trashBar_, &TrashBar::openWindowRequested, this, &SidebarView::openWindowRequested);
    outer->addWidget(trashBar_);

    // The signals lead to one full refresh rather than to partial updates. A new value shown in
    // the sidebar needs its change signal connected here, or it goes stale.
    connectEach(&model_.scan(), this, &SidebarView::refresh, &ScanFeature::activityChanged, &ScanFeature::meterChanged,
                &ScanFeature::documentChanged, &ScanFeature::externalVolumesChanged, &ScanFeature::liveChanged,
                &ScanFeature::isUpdatingScanChanged);
    connect(&model_.mapTools(), &MapToolsFeature::sizeModeChanged, this, &SidebarView::refresh);
    connectEach(&model_.cleanup(), this, &SidebarView::refresh, &CleanupFeature::trashSummaryChanged,
                &CleanupFeature::isEmptyingTrashChanged, &CleanupFeature::reviewChanged,
                &CleanupFeature::historyChanged);
    connect(&model_, &AppCore::sectionChanged, this, &SidebarView::refresh);
    connect(&model_.applications(), &ApplicationsFeature::uninstallReviewChanged, this, &SidebarView::refresh);
    // The texts' room follows them as they change, and the scroll bar when it comes or goes.
    content->installEventFilter(this);
    trashBar_->installEventFilter(this);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &SidebarView::fitWidth);
    refresh();
}

// The filter sees the request before the watched widget does, while its layout may still hold the
// old sizes. The zero timer puts fitWidth off until control is back in the event loop, after the
// widget has handled the event. With the view as its context, the timer is dropped if the view is
// destroyed first. The event itself is passed on.
bool SidebarView::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == content_ || watched == trashBar_) && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &SidebarView::fitWidth);
    return QWidget::eventFilter(watched, event);
}

// Both limits follow the texts. If they need 300, the column can be 300 to 360 wide; if they need
// 400, both limits become 400 and the width is fixed until the texts shrink.
void SidebarView::fitWidth() {
    int needed = content_->minimumSizeHint().width() + 2 * scroll_->frameWidth();
    // The bar takes its room from the content, so its width is added while there is something to
    // scroll, that is, while its range isn't empty.
    if (QScrollBar* bar = scroll_->verticalScrollBar(); bar->minimum() < bar->maximum())
        needed += bar->sizeHint().width();
    needed = std::max({narrowest, needed, trashBar_->minimumSizeHint().width()});
    if (minimumWidth() != needed) setMinimumWidth(needed);
    if (const int most = std::max(widest, needed); maximumWidth() != most) setMaximumWidth(most);
}

// Takes ownership of the section: inserting it into the column makes it a child of the content
// widget. Null removes the former section and adds none.
void SidebarView::setHighlightSection(QWidget* section) {
    // deleteLater keeps the former section alive until control returns to the event loop, so a
    // call made from one of its own signals doesn't destroy the sender in the middle of it.
    if (highlight_) highlight_->deleteLater();
    highlight_ = section;
    if (!section) return;
    // after the storage section, before the stretch
    column_->insertWidget(column_->indexOf(storage_) + 1, section);
    fitWidth();
}

// Expects an index valid in both rows_ and the list; refresh ensures this by giving both the same
// number of entries first. The item is updated in place, so this can run again and again on the
// same one.
void SidebarView::fillRow(int index) {
    const auto& row = rows_[static_cast<std::size_t>(index)];
    QListWidgetItem* item = locations_->item(index);
    item->setText(QString::fromStdString(row.location.name));
    item->setIcon(symbolIcon(row.symbol));
    item->setToolTip(QString::fromStdString(row.help));
    // The flags are built from nothing, so a row that isn't current can be clicked but doesn't
    // take the highlight. They are set before setSelected, because Qt counts an item as selected
    // only while its flags allow it.
    Qt::ItemFlags flags = row.enabled ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    if (row.isCurrent) flags |= Qt::ItemIsSelectable;
    item->setFlags(flags);
    // The current row is highlighted while the section is the overview or unset; on another page
    // it stays current without the highlight.
    item->setSelected(row.isCurrent && (!model_.section() || *model_.section() == SidebarItem::overview));

    QWidget* indicator = locations_->itemWidget(item);
    // The busy bar is added or removed just when the state changes. Repeated refreshes during a
    // scan keep the same widget, so its animation doesn't start over.
    if (row.isScanning && !indicator) {
        auto* holder = new QWidget(locations_);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 6, 0);
        layout->addStretch(1);
        auto* busy = new QProgressBar(holder);
        // Equal limits make Qt show a busy indicator without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(40, 8);
        busy->setAccessibleName(QCoreApplication::translate("Shell", "Scanning"));
        busy->setObjectName(QStringLiteral("scanning"));
        layout->addWidget(busy);
        locations_->setItemWidget(item, holder);
    } else if (!row.isScanning && indicator) {
        locations_->removeItemWidget(item);
    }
}

void SidebarView::refresh() {
    const bool canScan = ModelCommands::canScan(model_);
    auto rows = locationRows(ModelCommands::scanLocations(model_), ModelCommands::currentScanPath(model_),
                             model_.scan().activity(), canScan);
    // The places are compared, not the whole rows: a change of activity or help text leaves the
    // items standing, and fillRow updates them. Rebuilding would also throw away the busy bar.
    bool samePlaces = rows.size() == rows_.size();
    for (std::size_t i = 0; samePlaces && i < rows.size(); ++i) samePlaces = rows[i].location == rows_[i].location;
    rows_ = std::move(rows);
    if (!samePlaces) {
        // A click on a row never changes the places, so rows are only rebuilt outside their clicks.
        locations_->clear();
        for (std::size_t i = 0; i < rows_.size(); ++i) locations_->addItem(new QListWidgetItem);
    }
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) fillRow(i);
    // For an empty list sizeHintForRow gives -1, which the maximum turns into 24. Five rows of 24
    // make a height of 5 * 24 + 4 = 124.
    const int rowHeight = std::max(24, locations_->sizeHintForRow(0));
    locations_->setFixedHeight(rowHeight * static_cast<int>(rows_.size()) + 4);

    chooseFolder_->setEnabled(canScan);
    storage_->setVisible(model_.scan().meter().has_value());
    gauge_->refresh();
    trashBar_->refresh();
    fitWidth();
}

void SidebarView::rowClicked(QListWidgetItem* item) {
    const int index = locations_->row(item);
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    // The row is copied, not referenced: the calls below can emit signals that run refresh, which
    // replaces rows_ while this method still uses the row.
    const LocationRow row = rows_[static_cast<std::size_t>(index)];
    if (!row.enabled) return;
    if (row.isCurrent) {
        model_.setSection(SidebarItem::overview);
    } else {
        chooseLocation(model_, row.location);
    }
}

}  // namespace app

#include "moc_SidebarView.cpp"
