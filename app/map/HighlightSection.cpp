/*
 * Shows the highlights as a list of check box rows and keeps it in step with the scan and the map
 * tools. Their signals only start a timer; when it fires, the row states are worked out afresh and
 * compared with those on show, and any difference rebuilds the whole list. A click goes the other
 * way: the row asks the map tools to toggle and leaves its own state alone, so a new tick appears
 * with the rebuilt row.
 */
#include "app/map/HighlightSection.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/core/SmallControls.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"

namespace app {
namespace {

// Decides whether refresh may keep its widgets. Rows are compared position by position, so a mere
// change of order counts as a difference; two empty lists are the same.
bool sameRows(const std::vector<HighlightRowState>& a, const std::vector<HighlightRowState>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i].id == b[i].id) || a[i].title != b[i].title || a[i].size != b[i].size || a[i].help != b[i].help ||
            a[i].isOn != b[i].isOn || a[i].page != b[i].page)
            return false;
    return true;
}

}  // namespace

HighlightRow::HighlightRow(MapToolsFeature& mapTools, HighlightRowState state, QWidget* parent)
    : QWidget(parent), mapTools_(mapTools), state_(std::move(state)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    check_ = new QCheckBox(this);
    check_->setChecked(state_.isOn);
    check_->setAccessibleName(QString::fromStdString(state_.title));
    check_->setToolTip(QString::fromStdString(state_.help));
    check_->setAccessibleDescription(QString::fromStdString(state_.help));
    // The title wraps rather than widen the column, in a language whose words are longer.
    title_ = new QLabel(QString::fromStdString(state_.title), this);
    title_->setWordWrap(true);
    title_->setBuddy(check_);
    title_->setToolTip(check_->toolTip());
    // A label has no clicked signal, so the row watches its mouse events in eventFilter.
    title_->installEventFilter(this);
    size_ = new QLabel(QString::fromStdString(state_.size), this);
    QFont caption = size_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    size_->setFont(caption);
    size_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(check_, 0, Qt::AlignTop);
    row->addWidget(title_, 1);
    row->addSpacing(4);
    row->addWidget(size_, 0, Qt::AlignTop);
    const HighlightID id = state_.id;
    // Either direction is the same toggle; the row shows the model's state when it is rebuilt.
    connect(check_, &QCheckBox::clicked, this, [this, id] {
        // The click has already flipped the box, so it is set back to the state the row was built
        // with. If that was off, the box goes on, then off here, and shows on only once a rebuilt
        // row says so. The setChecked call does not emit clicked, so this handler is not entered
        // again.
        check_->setChecked(state_.isOn);
        mapTools_.toggleHighlight(id);
    });
    setToolTip(check_->toolTip());
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        QMenu* menu = makeContextMenu();
        // The call blocks until the menu closes, so the menu can be released right after it. A row
        // without a page has an empty menu, and nothing pops up.
        if (!menu->isEmpty()) menu->exec(mapToGlobal(point));
        menu->deleteLater();
    });
}

bool HighlightRow::eventFilter(QObject* watched, QEvent* event) {
    // A click on the title is a click on the box, as on a check box's own text.
    if (watched == title_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && check_->isEnabled()) {
        // Goes through the box's clicked signal, so the title and the box share one toggle path.
        check_->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Builds a new menu on each call. The row is its parent, but the caller should release it after
// use, or menus pile up until the row is destroyed.
QMenu* HighlightRow::makeContextMenu() {
    auto* menu = new QMenu(this);
    if (state_.page) {
        const SidebarItem page = *state_.page;
        connect(menu->addAction(QString::fromStdString(state_.openTitle)), &QAction::triggered, this,
                [this, page] { Q_EMIT showPageRequested(page); });
    }
    return menu;
}

HighlightSection::HighlightSection(const ScanFeature& scan, MapToolsFeature& mapTools, PageFilter isOffered,
                                   QWidget* parent)
    : QWidget(parent),
      scan_(scan),
      mapTools_(mapTools),
      isOffered_(std::move(isOffered)),
      header_(new QLabel(QCoreApplication::translate("Map", "Highlight"), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 6);
    layout->setSpacing(4);
    QFont font = header_->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 0.9);
    header_->setFont(font);
    header_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(header_);
    list_ = new QVBoxLayout();
    list_->setSpacing(2);
    layout->addLayout(list_);
    setAccessibleName(QCoreApplication::translate("Map", "Highlight"));

    // With an interval of zero the timer fires once control is back in the event loop, so a burst
    // of signals costs one refresh. It also keeps a row from being replaced while its own check
    // box is still handling the click that caused the change.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &HighlightSection::refresh);
    for (auto signal : {&MapToolsFeature::stateChanged, &MapToolsFeature::sizeModeChanged})
        connect(&mapTools_, signal, this, &HighlightSection::scheduleRefresh);
    for (auto signal : {&ScanFeature::documentChanged, &ScanFeature::activityChanged})
        connect(&scan_, signal, this, &HighlightSection::scheduleRefresh);
    // The first fill is made directly, without waiting for a signal; it needs the list layout and
    // the timer set up above.
    refresh();
}

void HighlightSection::scheduleRefresh() {
    refreshTimer_.start();
}

void HighlightSection::refresh() {
    // A direct call makes any pending refresh needless.
    refreshTimer_.stop();
    auto rows = highlightRows(scan_, mapTools_, isOffered_);
    // Comes before the early return, so the visibility is set on every pass; with no rows the
    // header disappears too.
    setVisible(!rows.empty());
    if (hasShown_ && sameRows(rows, shown_)) return;
    hasShown_ = true;
    // The box just ticked is in one of the old rows: its new row takes the focus over.
    std::optional<HighlightID> focused;
    for (auto* row : rows_)
        if (row->isAncestorOf(QApplication::focusWidget())) focused = row->state().id;
    // The section holds the focus while the rows are exchanged, so it does not depend on what
    // happens to the old box. If the highlight is missing from the new rows, the focus stays here.
    if (focused) setFocus(Qt::OtherFocusReason);
    for (auto* row : rows_) retireWidget(row);
    rows_.clear();
    for (const auto& state : rows) {
        auto* row = new HighlightRow(mapTools_, state, this);
        connect(row, &HighlightRow::showPageRequested, this, &HighlightSection::showPageRequested);
        list_->addWidget(row);
        rows_.push_back(row);
        if (focused && state.id == *focused) row->checkBox()->setFocus(Qt::OtherFocusReason);
    }
    // Moved only now, because the loop above still reads the states; the next refresh compares
    // against them.
    shown_ = std::move(rows);
}

}  // namespace app

#include "moc_HighlightSection.cpp"
