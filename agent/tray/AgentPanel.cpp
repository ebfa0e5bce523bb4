#include "agent/tray/AgentPanel.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "agent/core/PanelCopy.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/qt/Symbols.h"

namespace agent {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* label(const std::string& text, QWidget* parent, bool secondary = false, double scale = 1, bool bold = false) {
    auto* result = new QLabel(qs(text), parent);
    result->setWordWrap(true);
    QFont font = result->font();
    if (scale != 1) font.setPointSizeF(font.pointSizeF() * scale);
    if (bold) font.setWeight(QFont::DemiBold);
    result->setFont(font);
    if (secondary) result->setForegroundRole(QPalette::PlaceholderText);
    return result;
}

/// A row of a symbol and a column of texts, read as one element.
QWidget* symbolRow(const std::string& symbol, QWidget* column, QWidget* parent, const QString& accessibleText) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* badge = new PanelSymbol(row);
    badge->setSymbol(symbol);
    layout->addWidget(badge, 0, Qt::AlignTop);
    layout->addWidget(column, 1);
    row->setAccessibleName(accessibleText);
    return row;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName("divider");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

/// The headline: the available text and the weekly comparison in a row when it fits, else stacked.
class Headline : public QWidget {
public:
    Headline(QLabel* available, QLabel* weekly, QWidget* parent)
        : QWidget(parent), available_(available), weekly_(weekly) {
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->addWidget(available_);
        if (weekly_) {
            available_->setWordWrap(false);
            weekly_->setWordWrap(false);
            layout_->addStretch(1);
            layout_->addWidget(weekly_);
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (!weekly_) return;
        const bool fits = available_->sizeHint().width() + 8 + weekly_->sizeHint().width() <= width();
        const auto direction = fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (layout_->direction() != direction) {
            layout_->setDirection(direction);
            layout_->setSpacing(fits ? 8 : 2);
        }
    }

private:
    QLabel* available_;
    QLabel* weekly_;
    QBoxLayout* layout_;
};

}  // namespace

PanelSymbol::PanelSymbol(QWidget* parent) : QWidget(parent) {
    setFixedSize(26, 26);
}

void PanelSymbol::setSymbol(const std::string& name) {
    name_ = name;
    setObjectName(qs("symbol:" + name));
    update();
}

void PanelSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.1f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(rect());
    const QIcon icon = platform::symbolIcon(name_);
    icon.paint(&painter, rect().adjusted(5, 5, -5, -5));
}

PanelGauge::PanelGauge(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelGauge::setValue(double value, double top) {
    fraction_ = top > 0 ? std::clamp(value / top, 0.0, 1.0) : 0.0;
    update();
}

void PanelGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.12f);
    const QRectF bar = QRectF(rect()).adjusted(0, 0.5, 0, -0.5);
    painter.setBrush(track);
    painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    if (fraction_ <= 0) return;
    QRectF filled = bar;
    filled.setWidth(bar.width() * fraction_);
    painter.setBrush(palette().color(QPalette::PlaceholderText));
    painter.drawRoundedRect(filled, bar.height() / 2, bar.height() / 2);
}

WindowVisibilityReader::WindowVisibilityReader(QWidget* window, std::function<void(bool)> onChange)
    : QObject(window), window_(window), onChange_(std::move(onChange)) {
    window->installEventFilter(this);
}

bool WindowVisibilityReader::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
        case QEvent::Show:
            exposed_ = true;  // until the window system says it is covered
            [[fallthrough]];
        case QEvent::Hide:
        case QEvent::Expose:
        case QEvent::WindowStateChange:
        case QEvent::Close:
            if (event->type() == QEvent::Expose && window_->windowHandle())
                exposed_ = window_->windowHandle()->isExposed();
            {
                // Reported once the event has been handled.
                QMetaObject::invokeMethod(
                    this, [this] { report(); }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
    }
    return false;
}

void WindowVisibilityReader::report() {
    if (!onChange_) return;
    onChange_(window_ && window_->isVisible() && !window_->isMinimized() && exposed_);
}

AgentPanel::AgentPanel(AgentModel& model, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), model_(model) {
    setObjectName("AgentPanel");
    setFrameShape(QFrame::StyledPanel);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    setFixedWidth(panelWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    layout_ = outer;
    visibility_ = new WindowVisibilityReader(this, [this](bool visible) {
        if (visible != model_.isPanelOpen) setPanelOpen(visible);
    });
    connect(&model_, &AgentModel::changed, this, &AgentPanel::rebuild);
    rebuild();
}

std::string AgentPanel::appName() const {
    std::optional<std::string> appBundle;
    if (model_.places().appURL)
        appBundle = platform::BundleInfo::read(*model_.places().appURL / "Contents" / "Info.plist")
                        .string("CFBundleDisplayName");
    return PanelCopy::displayName(appBundle, platform::BundleInfo::main().string("CFBundleDisplayName"));
}

void AgentPanel::rebuild() {
    const bool hadFocus = showChanges_ && showChanges_->hasFocus();
    delete content_;
    content_ = new QWidget(this);
    // The panel is 320 px wide with its frame: the content is what the margins and frame leave.
    content_->setFixedWidth(panelWidth - 32 - 2 * frameWidth());
    auto* stack = column(content_, 12);
    const bool canOpen = model_.places().appURL.has_value();
    const std::string name = appName();

    // Free space.
    auto* space = new QWidget(content_);
    space->setObjectName("freeSpace");
    auto* spaceColumn = column(space, 6);
    const auto free = PanelCopy::freeSpace(model_.space(), model_.spaceWeekAgo());
    if (free.unreadable) {
        spaceColumn->addWidget(label(*free.unreadable, space, true));
    } else {
        auto* available = label(free.available, space, false, 1.3, true);
        available->setObjectName("available");
        QLabel* weekly = nullptr;
        if (free.weekly) {
            weekly = label((free.weekly->up ? "\u2197 " : "\u2198 ") + free.weekly->title, space, true, 0.85);
            weekly->setObjectName("weekly");
            weekly->setToolTip(qs(free.weekly->tooltip));
            weekly->setAccessibleName(qs(free.weekly->accessibility));
        }
        spaceColumn->addWidget(new Headline(available, weekly, space));
        auto* gauge = new PanelGauge(space);
        gauge->setObjectName("usedSpace");
        gauge->setAccessibleName("Used space");
        gauge->setValue(free.gaugeValue, free.gaugeTop);
        spaceColumn->addWidget(gauge);
        auto* usage = label(free.usage, space, true, 0.85);
        usage->setObjectName("usage");
        spaceColumn->addWidget(usage);
        if (free.low) {
            auto* warning = new QWidget(space);
            warning->setObjectName("lowSpace");
            auto* row = new QHBoxLayout(warning);
            row->setContentsMargins(0, 0, 0, 0);
            auto* icon = new QLabel(warning);
            icon->setPixmap(platform::symbolIcon("exclamationmark.triangle.fill").pixmap(16, 16));
            row->addWidget(icon);
            row->addWidget(label("Space is getting low.", warning), 1);
            spaceColumn->addWidget(warning);
        }
    }
    stack->addWidget(space);
    stack->addWidget(divider(content_));

    // Load.
    auto* load = new QWidget(content_);
    load->setObjectName("load");
    auto* loadColumn = column(load, 10);
    for (const auto& meter : {PanelCopy::processorRow(model_.load()), PanelCopy::memoryRow(model_.load())}) {
        auto* texts = new QWidget(load);
        auto* textColumn = column(texts, 4);
        auto* head = new QHBoxLayout();
        head->addWidget(label(meter.title, texts, false, 1, true));
        head->addStretch(1);
        head->addWidget(label(meter.value, texts, true));
        textColumn->addLayout(head);
        auto* gauge = new PanelGauge(texts);
        gauge->setValue(meter.fraction.value_or(0), 1);
        textColumn->addWidget(gauge);
        textColumn->addWidget(label(meter.detail, texts, true, 0.9));
        auto* row = symbolRow(meter.symbol, texts, load, qs(meter.title + ", " + meter.value + ". " + meter.detail));
        row->setObjectName(qs("meter:" + meter.title));
        loadColumn->addWidget(row);
    }
    auto* monitor = new QPushButton("Open System Monitor", load);
    monitor->setObjectName("openSystemMonitor");
    monitor->setEnabled(canOpen);
    monitor->setToolTip(qs(PanelCopy::systemMonitorTooltip(name)));
    connect(monitor, &QPushButton::clicked, this, [this] { open("system-monitor"); });
    auto* monitorRow = new QHBoxLayout();
    monitorRow->setContentsMargins(36, 0, 0, 0);
    monitorRow->addWidget(monitor);
    monitorRow->addStretch(1);
    loadColumn->addLayout(monitorRow);
    stack->addWidget(load);

    // The waiting update.
    if (model_.waitingUpdate()) {
        stack->addWidget(divider(content_));
        const auto room = PanelCopy::updateRoom(*model_.waitingUpdate(), model_.space());
        auto* update = new QWidget(content_);
        update->setObjectName("updateRoom");
        update->setToolTip(qs(room.tooltip));
        auto* updateColumn = column(update, 8);
        auto* texts = new QWidget(update);
        auto* textColumn = column(texts, 2);
        textColumn->addWidget(label(room.name, texts, false, 1, true));
        textColumn->addWidget(label(room.detail, texts, true, 0.9));
        auto* row = symbolRow(room.symbol, texts, update, qs(room.name + ". " + room.detail));
        updateColumn->addWidget(row);
        if (room.makeRoom) {
            auto* makeRoom = new QPushButton("Make Room\u2026", update);
            makeRoom->setObjectName("makeRoom");
            makeRoom->setEnabled(canOpen);
            connect(makeRoom, &QPushButton::clicked, this, [this] { open("update-room"); });
            auto* buttonRow = new QHBoxLayout();
            buttonRow->setContentsMargins(36, 0, 0, 0);
            buttonRow->addWidget(makeRoom);
            buttonRow->addStretch(1);
            updateColumn->addLayout(buttonRow);
        }
        stack->addWidget(update);
    }
    stack->addWidget(divider(content_));

    // What changed.
    const auto changes = PanelCopy::whatChanged(model_.daily(), model_.isMeasuring(), model_.historyProblem(), name,
                                                model_.environment().clock->now());
    auto* changed = new QWidget(content_);
    changed->setObjectName("whatChanged");
    changed->setToolTip(qs(changes.tooltip));
    auto* changedColumn = column(changed, 6);
    auto* headTexts = new QWidget(changed);
    auto* headColumn = column(headTexts, 2);
    auto* title = label(changes.title, headTexts, false, 1, true);
    title->setObjectName("whatChangedTitle");
    title->setAccessibleDescription("heading");
    headColumn->addWidget(title);
    if (changes.subtitle) {
        auto* subtitle = label(*changes.subtitle, headTexts, true, 0.9);
        subtitle->setObjectName("whatChangedSubtitle");
        headColumn->addWidget(subtitle);
    }
    changedColumn->addWidget(symbolRow("clock.arrow.circlepath", headTexts, changed, {}));
    for (const auto& line : changes.rows) {
        auto* row = new QWidget(changed);
        row->setObjectName(qs("change:" + line.id));
        row->setAccessibleName(qs(line.title + ", " + line.change));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(36, 0, 0, 0);
        auto* lineTitle = new QLabel(qs(line.title), row);
        lineTitle->setMinimumWidth(0);
        lineTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        rowLayout->addWidget(lineTitle, 1);
        rowLayout->addWidget(label(line.change, row, true));
        changedColumn->addWidget(row);
    }
    stack->addWidget(changed);
    stack->addWidget(divider(content_));

    // The buttons.
    auto* buttons = new QWidget(content_);
    buttons->setObjectName("buttons");
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    auto* openApp = new QPushButton(qs("Open " + name), buttons);
    openApp->setObjectName("openApplication");
    connect(openApp, &QPushButton::clicked, this, [this] { open(std::nullopt); });
    showChanges_ = new QPushButton("Show What Changed", buttons);
    showChanges_->setObjectName("showWhatChanged");
    showChanges_->setDefault(true);
    connect(showChanges_, &QPushButton::clicked, this, [this] { open("what-changed"); });
    buttonRow->addWidget(openApp);
    buttonRow->addStretch(1);
    buttonRow->addWidget(showChanges_);
    buttons->setEnabled(canOpen);
    stack->addWidget(buttons);

    layout_->addWidget(content_);
    if (hadFocus) showChanges_->setFocus();
}

void AgentPanel::open(const std::optional<std::string>& route) {
    if (!model_.places().appURL) return;
    model_.openMainApplication(route);
}

void AgentPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (showChanges_ && showChanges_->isEnabled() && showChanges_->isVisibleTo(this)) showChanges_->click();
        return;
    }
    QFrame::keyPressEvent(event);  // Escape closes the popup
}

void AgentPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    model_.refreshSpace();
}

void AgentPanel::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (model_.isPanelOpen) setPanelOpen(false);
}

void AgentPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Sections that fill in while the panel is open make it taller: it stays on the screen.
    if (!isVisible()) return;
    QPoint at = pos();
    if (bottomEdge_) at.setY(*bottomEdge_ - height());
    placeInside(at);
}

void AgentPanel::placeInside(QPoint at) {
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width() + 1)));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height() + 1)));
    }
    if (at != pos()) move(at);
}

void AgentPanel::setPanelOpen(bool open) {
    model_.isPanelOpen = open;
    model_.updateLoadSampling();
}

void AgentPanel::popUp(const QRect& itemArea) {
    adjustSize();
    const QPoint anchor = itemArea.isEmpty() ? QCursor::pos() : itemArea.bottomLeft();
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor, size());
    QPoint at = anchor;
    bottomEdge_.reset();
    if (!itemArea.isEmpty() && itemArea.center().y() > area.center().y()) {
        bottomEdge_ = itemArea.top();
        at = itemArea.topLeft() - QPoint(0, height());
    }
    placeInside(at);
    show();
    activateWindow();
    if (showChanges_ && showChanges_->isEnabled()) showChanges_->setFocus();
}

}  // namespace agent
