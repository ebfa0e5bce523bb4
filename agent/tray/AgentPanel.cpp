/*
 * Builds a frameless popup of fixed width once, then keeps its widgets in step with an agent
 * model. The constructor runs build() and then refresh(), which runs again on each `changed`
 * signal of the model: it has PanelCopy work out texts and values, writes those that differ into
 * the existing widgets and ends in fitHeight(), which resizes the window. Visibility takes another
 * path: a window event filter queues a report, which reaches setPanelOpen(), the model's open flag
 * and its load sampling. popUp() measures before it places and shows, because the position can
 * depend on the height.
 */
#include "agent/tray/AgentPanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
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

// `scale` multiplies the point size the label starts with, so 1.3 turns a 10 pt font into 13 pt.
// The secondary colour is set as a palette role, not a fixed colour, so it follows a change of
// palette. Wrapping is on by default; Headline turns it off again for its two labels.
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
    // Adding `column` to the layout makes it a child of the row, whatever parent it was made with.
    // The 26 px badge and the spacing of 10 put the texts 36 px from the leading edge; build()
    // repeats that 36 as a left margin wherever a button or a change row has to line up with them.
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
        layout_->setSpacing(8);
        // Without wrapping, each size hint is the width of the whole text on one line, which is
        // what arrange() needs to compare.
        available_->setWordWrap(false);
        weekly_->setWordWrap(false);
        // In a row the available text takes the room and the comparison sits at the trailing edge;
        // stacked, both start at the leading edge with nothing between them.
        layout_->addWidget(available_, 1);
        layout_->addWidget(weekly_, 0, Qt::AlignRight | Qt::AlignBaseline);
    }
    /// Takes the arrangement that fits `width` (the texts may have changed).
    void arrange(int width) {
        // isHidden() is asked rather than !isVisible(), because refresh() also runs while the
        // panel is closed, when none of its children is visible. With 286 px to fill, texts of 180
        // and 90 px need 278 and stay in a row; at 180 and 100 they need 288 and are stacked.
        const bool fits =
            weekly_->isHidden() || available_->sizeHint().width() + 8 + weekly_->sizeHint().width() <= width;
        const auto direction = fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Nothing is touched while the direction holds, so a resize that changes no arrangement
        // does not invalidate the layout again.
        if (layout_->direction() != direction) {
            layout_->setDirection(direction);
            layout_->setSpacing(fits ? 8 : 2);
            // Stretch works along the layout's direction: kept at 1 when stacked, it would give
            // the available text spare height instead of width.
            layout_->setStretchFactor(available_, fits ? 1 : 0);
            layout_->setAlignment(weekly_, fits ? Qt::AlignRight | Qt::AlignBaseline : Qt::AlignLeft);
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Covers a change of width; a change of text at the same width brings no resize, so
        // refresh() calls arrange() itself.
        arrange(width());
    }

private:
    QLabel* available_;
    QLabel* weekly_;
    QBoxLayout* layout_;
};

/// Two buttons at the two ends of a row when they fit the width, else one above the other at the
/// leading edge (texts longer in another language).
class ButtonPair : public QWidget {
public:
    ButtonPair(QPushButton* leading, QPushButton* trailing, QWidget* parent)
        : QWidget(parent), leading_(leading), trailing_(trailing) {
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->addWidget(leading_, 0, Qt::AlignLeft);
        // The stretch between the buttons pushes them to the two ends of the row.
        layout_->addStretch(1);
        layout_->addWidget(trailing_, 0, Qt::AlignRight);
    }
    /// Takes the arrangement that fits `width` (the texts may have changed).
    void arrange(int width) {
        const bool fits = leading_->sizeHint().width() + layout_->spacing() + trailing_->sizeHint().width() <= width;
        const auto direction = fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // As in Headline, an unchanged direction leaves the layout alone.
        if (layout_->direction() == direction) return;
        layout_->setDirection(direction);
        // Only the trailing button's alignment depends on the direction; the leading one stays at
        // the left in both.
        layout_->setAlignment(trailing_, fits ? Qt::AlignRight : Qt::AlignLeft);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange(width());
    }

private:
    QPushButton* leading_;
    QPushButton* trailing_;
    QBoxLayout* layout_;
};

/// Reads a heading's current text as a heading.
class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}
    QString text(QAccessible::Text kind) const override {
        // The name is read from the label at each query, so a title that refresh() changes later
        // is read correctly without updating an accessible name as well.
        if (kind == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

/// Sets a label's text only when it differs (an equal text leaves its tooltip and layout alone).
void setText(QLabel* label, const std::string& text) {
    const QString value = qs(text);
    if (label->text() != value) label->setText(value);
}

void setText(QAbstractButton* button, const std::string& text) {
    const QString value = qs(text);
    if (button->text() != value) button->setText(value);
}

// Compared first, so that a refresh with the same text does not disturb a tooltip that is open.
void setTipOf(QWidget* widget, const std::string& text) {
    const QString value = qs(text);
    if (widget->toolTip() != value) widget->setToolTip(value);
}

// Setting an accessible name notifies assistive technologies, so an unchanged name is not set
// again.
void setNameOf(QWidget* widget, const std::string& text) {
    const QString value = qs(text);
    if (widget->accessibleName() != value) widget->setAccessibleName(value);
}

}  // namespace

PanelSymbol::PanelSymbol(QWidget* parent) : QWidget(parent) {
    setFixedSize(26, 26);
}

void PanelSymbol::setSymbol(const std::string& name) {
    name_ = name;
    // The object name follows the symbol, for example "symbol:cpu", so it changes whenever the
    // symbol does.
    setObjectName(qs("symbol:" + name));
    update();
}

void PanelSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is read from the palette at each paint: a tenth of the text colour's opacity
    // gives a faint disc on light and dark backgrounds alike.
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.1f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(rect());
    const QIcon icon = platform::symbolIcon(name_);
    // Five pixels off each side of the 26 px square leave a 16 px icon in the middle.
    icon.paint(&painter, rect().adjusted(5, 5, -5, -5));
}

PanelGauge::PanelGauge(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(6);
    // The bar takes the width it is offered and keeps the 6 px height of its size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelGauge::setValue(double value, double top) {
    // Stored as a share from 0 to 1: 150 of 500 gives 0.3, 600 of 500 gives 1 and a negative value
    // gives 0. A `top` of zero or less gives an empty bar instead of a division by zero.
    fraction_ = top > 0 ? std::clamp(value / top, 0.0, 1.0) : 0.0;
    update();
}

void PanelGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.12f);
    // Half a pixel off the top and bottom makes a 6 px widget draw a bar 5 px high, with ends
    // rounded at a radius of 2.5.
    const QRectF bar = QRectF(rect()).adjusted(0, 0.5, 0, -0.5);
    painter.setBrush(track);
    painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    // An empty gauge shows its track alone.
    if (fraction_ <= 0) return;
    QRectF filled = bar;
    filled.setWidth(bar.width() * fraction_);
    painter.setBrush(palette().color(QPalette::PlaceholderText));
    painter.drawRoundedRect(filled, bar.height() / 2, bar.height() / 2);
}

WindowVisibilityReader::WindowVisibilityReader(QWidget* window, std::function<void(bool)> onChange)
    : QObject(window), window_(window), onChange_(std::move(onChange)) {
    // The window is also this object's parent, so the filter goes away with the window it watches.
    window->installEventFilter(this);
}

bool WindowVisibilityReader::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
        case QEvent::Show:
            // Showing counts as exposed at once, so the report that follows can say "visible"
            // without waiting for another event.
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
    // The event is never swallowed; the window handles it as usual.
    return false;
}

void WindowVisibilityReader::report() {
    if (!onChange_) return;
    // All the conditions must hold: the window still exists, is shown, is not minimised and is
    // exposed.
    onChange_(window_ && window_->isVisible() && !window_->isMinimized() && exposed_);
}

PanelHeading::PanelHeading(QWidget* parent) : QLabel(parent) {
    // The factory serves the whole application, so the static installs it with the first heading
    // only. It matches the meta-object's class name, namespace included: without Q_OBJECT, or
    // after a rename that leaves this string behind, the label would silently be read as ordinary
    // text. Returning null for other classes leaves them to Qt's other factories.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            if (className != QLatin1String("agent::PanelHeading") || !object || !object->isWidgetType()) return nullptr;
            return new HeadingAccessible(static_cast<QLabel*>(object));
        });
        return true;
    }();
    (void)installed;
    setWordWrap(true);
    // Plain text shows characters such as "<" in a title as they are, instead of reading them as
    // markup.
    setTextFormat(Qt::PlainText);
}

AgentPanel::AgentPanel(AgentModel& model, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), model_(model) {
    setObjectName("AgentPanel");
    // Set before build(), which subtracts frameWidth() from the content's width.
    setFrameShape(QFrame::StyledPanel);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    setFixedWidth(panelWidth);
    // Reports that agree with the model's flag are dropped, so a run of window events leads to one
    // call of setPanelOpen() for each real change.
    visibility_ = new WindowVisibilityReader(this, [this](bool visible) {
        if (visible != model_.isPanelOpen) setPanelOpen(visible);
    });
    // Must come before the first refresh(), which uses the widgets without checking for null.
    build();
    connect(&model_, &AgentModel::changed, this, &AgentPanel::refresh);
    refresh();
}

// Gathers two candidates for PanelCopy::displayName() to choose from: the display name in the main
// application's Info.plist, if the model knows where that application is, and the one in the
// running program's own bundle.
std::string AgentPanel::appName() const {
    std::optional<std::string> appBundle;
    if (model_.places().appURL)
        appBundle = platform::BundleInfo::read(*model_.places().appURL / "Contents" / "Info.plist")
                        .string("CFBundleDisplayName");
    return PanelCopy::displayName(appBundle, platform::BundleInfo::main().string("CFBundleDisplayName"));
}

// Makes the widgets with empty texts and an empty accessible name; refresh() fills them in, and
// replaces the "cpu" symbol where a meter has a different one.
AgentPanel::MeterWidgets AgentPanel::makeMeter(QWidget* parent) {
    MeterWidgets meter;
    auto* texts = new QWidget(parent);
    auto* textColumn = column(texts, 4);
    auto* head = new QHBoxLayout();
    meter.title = label({}, texts, false, 1, true);
    meter.value = label({}, texts, true);
    head->addWidget(meter.title);
    head->addStretch(1);
    head->addWidget(meter.value);
    textColumn->addLayout(head);
    meter.gauge = new PanelGauge(texts);
    textColumn->addWidget(meter.gauge);
    meter.detail = label({}, texts, true, 0.9);
    // Its room may be more than its sentence needs: the sentence starts at the top of it.
    meter.detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textColumn->addWidget(meter.detail);
    meter.row = symbolRow("cpu", texts, parent, {});
    meter.symbol = meter.row->findChild<PanelSymbol*>();
    return meter;
}

void AgentPanel::keepRoom(MeterWidgets& meter, const std::vector<std::string>& sentences) {
    // The detail's width: the content's, less the symbol and the space beside it.
    const int width = panelWidth - 32 - 2 * frameWidth() - 26 - 10;
    // The probe takes the detail's own font, so its wrapped height is the height the detail would
    // need. With a frame 1 px wide the sentences are measured at 320 - 32 - 2 - 26 - 10 = 250 px.
    probe_->setFont(meter.detail->font());
    int needed = 0;
    for (const auto& sentence : sentences) {
        probe_->setText(qs(sentence));
        needed = std::max(needed, probe_->heightForWidth(width));
    }
    // The room only grows here: sentences of 15, 30 and 15 px give 30, and a later set needing 15
    // keeps 30. setPanelOpen(false) puts it back to zero. The minimum height is set only when it
    // differs, since setting it asks for a new layout.
    meter.room = std::max(meter.room, needed);
    if (meter.detail->minimumHeight() != meter.room) meter.detail->setMinimumHeight(meter.room);
}

// Creates each section as a widget of its own in one vertical stack, so that hiding a section also
// removes its spacing. Widgets that change later are kept in members; texts that stay fixed, such
// as the low space warning, are not. Qt's parent ownership deletes them all with the panel.
void AgentPanel::build() {
    auto* outer = new QVBoxLayout(this);
    // The left and right margins add up to the 32 that build(), keepRoom() and refresh() subtract
    // from panelWidth; a change here has to be made there too.
    outer->setContentsMargins(16, 16, 16, 16);
    // The height follows the content at the panel's width (wrapped texts included): see `fitHeight`.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    auto* content = new QWidget(this);
    // The panel is 320 px wide with its frame: the content is what the margins and frame leave.
    content->setFixedWidth(panelWidth - 32 - 2 * frameWidth());
    auto* stack = column(content, 12);

    // Free space: the text of a missing reading, or the headline, gauge and usage.
    auto* space = new QWidget(content);
    space->setObjectName("freeSpace");
    auto* spaceColumn = column(space, 6);
    unreadable_ = label({}, space, true);
    unreadable_->setObjectName("spaceUnreadable");
    spaceColumn->addWidget(unreadable_);
    // Holds all that a successful reading shows, so that refresh() can swap it as a whole for the
    // unreadable text.
    spaceContent_ = new QWidget(space);
    auto* contentColumn = column(spaceContent_, 6);
    available_ = label({}, spaceContent_, false, 1.3, true);
    available_->setObjectName("available");
    weekly_ = label({}, spaceContent_, true, 0.85);
    weekly_->setObjectName("weekly");
    // The headline's layout takes both labels over as its children. The member is a plain QWidget
    // pointer because Headline is known only in this source file, hence the cast in refresh().
    headline_ = new Headline(available_, weekly_, spaceContent_);
    headline_->setObjectName("headline");
    contentColumn->addWidget(headline_);
    usedSpace_ = new PanelGauge(spaceContent_);
    usedSpace_->setObjectName("usedSpace");
    usedSpace_->setAccessibleName(QCoreApplication::translate("Agent", "Used space"));
    contentColumn->addWidget(usedSpace_);
    usage_ = label({}, spaceContent_, true, 0.85);
    usage_->setObjectName("usage");
    contentColumn->addWidget(usage_);
    lowSpace_ = new QWidget(spaceContent_);
    lowSpace_->setObjectName("lowSpace");
    auto* lowRow = new QHBoxLayout(lowSpace_);
    lowRow->setContentsMargins(0, 0, 0, 0);
    auto* lowIcon = new QLabel(lowSpace_);
    lowIcon->setPixmap(platform::symbolIcon("exclamationmark.triangle.fill").pixmap(16, 16));
    lowRow->addWidget(lowIcon);
    lowRow->addWidget(label(QCoreApplication::translate("Agent", "Space is getting low.").toStdString(), lowSpace_), 1);
    contentColumn->addWidget(lowSpace_);
    spaceColumn->addWidget(spaceContent_);
    stack->addWidget(space);
    stack->addWidget(divider(content));

    // Load.
    auto* load = new QWidget(content);
    load->setObjectName("load");
    auto* loadColumn = column(load, 10);
    processor_ = makeMeter(load);
    processor_.row->setObjectName("meter:CPU");
    memory_ = makeMeter(load);
    memory_.row->setObjectName("meter:Memory");
    loadColumn->addWidget(processor_.row);
    loadColumn->addWidget(memory_.row);
    // A child of the panel but in no layout, so it takes up no room. It has to exist before the
    // first refresh(), which measures with it.
    probe_ = label({}, this, true, 0.9);
    probe_->setObjectName("sentenceProbe");
    probe_->hide();
    openMonitor_ = new QPushButton(QCoreApplication::translate("Agent", "Open System Monitor"), load);
    openMonitor_->setObjectName("openSystemMonitor");
    connect(openMonitor_, &QPushButton::clicked, this, [this] { open("system-monitor"); });
    auto* monitorRow = new QHBoxLayout();
    monitorRow->setContentsMargins(36, 0, 0, 0);
    monitorRow->addWidget(openMonitor_);
    monitorRow->addStretch(1);
    loadColumn->addLayout(monitorRow);
    stack->addWidget(load);

    // The waiting update, shown while there is one.
    updateDivider_ = divider(content);
    // Shown and hidden together with the update. The divider after the update stays, so exactly
    // one line separates the load from what changed when no update is waiting.
    stack->addWidget(updateDivider_);
    update_ = new QWidget(content);
    update_->setObjectName("updateRoom");
    auto* updateColumn = column(update_, 8);
    auto* updateTexts = new QWidget(update_);
    auto* updateTextColumn = column(updateTexts, 2);
    updateName_ = label({}, updateTexts, false, 1, true);
    updateDetail_ = label({}, updateTexts, true, 0.9);
    updateTextColumn->addWidget(updateName_);
    updateTextColumn->addWidget(updateDetail_);
    auto* updateRow = symbolRow("arrow.down", updateTexts, update_, {});
    updateSymbol_ = updateRow->findChild<PanelSymbol*>();
    updateColumn->addWidget(updateRow);
    // The button sits in a row of its own so that hiding the row removes its margin and spacing as
    // well.
    makeRoomRow_ = new QWidget(update_);
    auto* buttonRow = new QHBoxLayout(makeRoomRow_);
    buttonRow->setContentsMargins(36, 0, 0, 0);
    makeRoom_ = new QPushButton(QCoreApplication::translate("Agent", "Make Room\u2026"), makeRoomRow_);
    makeRoom_->setObjectName("makeRoom");
    connect(makeRoom_, &QPushButton::clicked, this, [this] { open("update-room"); });
    buttonRow->addWidget(makeRoom_);
    buttonRow->addStretch(1);
    updateColumn->addWidget(makeRoomRow_);
    stack->addWidget(update_);
    stack->addWidget(divider(content));

    // What changed: the title and subtitle, then up to four rows.
    changed_ = new QWidget(content);
    changed_->setObjectName("whatChanged");
    auto* changedColumn = column(changed_, 6);
    auto* headTexts = new QWidget(changed_);
    auto* headColumn = column(headTexts, 2);
    changedTitle_ = new PanelHeading(headTexts);
    changedTitle_->setObjectName("whatChangedTitle");
    // The heading is not made by label(), so its weight is set by hand.
    QFont titleFont = changedTitle_->font();
    titleFont.setWeight(QFont::DemiBold);
    changedTitle_->setFont(titleFont);
    headColumn->addWidget(changedTitle_);
    changedSubtitle_ = label({}, headTexts, true, 0.9);
    changedSubtitle_->setObjectName("whatChangedSubtitle");
    headColumn->addWidget(changedSubtitle_);
    changedColumn->addWidget(symbolRow("clock.arrow.circlepath", headTexts, changed_, {}));
    // All the rows are made up front; refresh() fills those it needs and hides the rest.
    for (auto& change : changes_) {
        change.row = new QWidget(changed_);
        auto* rowLayout = new QHBoxLayout(change.row);
        rowLayout->setContentsMargins(36, 0, 0, 0);
        // A long title wraps beside its figure.
        change.title = label({}, change.row);
        change.title->setMinimumWidth(0);
        // With its size hint ignored, the title asks for no width of its own: the figure gets what
        // it needs and the title wraps in what is left.
        change.title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        rowLayout->addWidget(change.title, 1);
        change.change = label({}, change.row, true);
        rowLayout->addWidget(change.change);
        changedColumn->addWidget(change.row);
    }
    stack->addWidget(changed_);
    stack->addWidget(divider(content));

    // The buttons.
    openApp_ = new QPushButton(content);
    openApp_->setObjectName("openApplication");
    connect(openApp_, &QPushButton::clicked, this, [this] { open(std::nullopt); });
    showChanges_ = new QPushButton(QCoreApplication::translate("Agent", "Show What Changed"), content);
    showChanges_->setObjectName("showWhatChanged");
    // Outside a QDialog, Qt does not send Return to the default button by itself; keyPressEvent()
    // does that here.
    showChanges_->setDefault(true);
    connect(showChanges_, &QPushButton::clicked, this, [this] { open("what-changed"); });
    buttons_ = new ButtonPair(openApp_, showChanges_, content);
    buttons_->setObjectName("buttons");
    stack->addWidget(buttons_);

    outer->addWidget(content);
}

// Runs on every change of the model, also while the panel is closed. Within a section the texts
// are set before anything is arranged, and fitHeight() comes last, because the height depends on
// all of them.
void AgentPanel::refresh() {
    // Without a known application URL, the buttons that open it are disabled; open() checks the
    // same condition again.
    const bool canOpen = model_.places().appURL.has_value();
    const std::string name = appName();

    // Free space.
    const auto free = PanelCopy::freeSpace(model_.space(), model_.spaceWeekAgo(), model_.usedSpace());
    // Exactly one of the two is shown: the reason there is no reading, or the reading.
    unreadable_->setVisible(free.unreadable.has_value());
    spaceContent_->setVisible(!free.unreadable);
    if (free.unreadable) {
        setText(unreadable_, *free.unreadable);
    } else {
        setText(available_, free.available);
        weekly_->setVisible(free.weekly.has_value());
        if (free.weekly) {
            // The arrow is for the eye only: the accessible name set below replaces it with words.
            setText(weekly_, (free.weekly->up ? "\u2197 " : "\u2198 ") + free.weekly->title);
            setTipOf(weekly_, free.weekly->tooltip);
            setNameOf(weekly_, free.weekly->accessibility);
        }
        usedSpace_->setValue(free.gaugeValue, free.gaugeTop);
        setText(usage_, free.usage);
        lowSpace_->setVisible(free.low);
        // The texts may have changed: the headline takes the arrangement that fits.
        static_cast<Headline*>(headline_)->arrange(panelWidth - 32 - 2 * frameWidth());
    }

    // Load.
    const std::pair<MeterWidgets*, PanelCopy::MeterRow> meters[] = {
        {&processor_, PanelCopy::processorRow(model_.load())}, {&memory_, PanelCopy::memoryRow(model_.load())}};
    for (const auto& [widgets, meter] : meters) {
        if (widgets->symbol->symbol() != meter.symbol) widgets->symbol->setSymbol(meter.symbol);
        setText(widgets->title, meter.title);
        setText(widgets->value, meter.value);
        // The fraction is passed against a top of 1; a missing one is drawn as an empty bar.
        widgets->gauge->setValue(meter.fraction.value_or(0), 1);
        // Room is made for the longest of `details`, while only `detail` is shown, so a change
        // between those sentences does not move what is below.
        keepRoom(*widgets, meter.details);
        setText(widgets->detail, meter.detail);
        // The three values go into one arg() call, which fills all the places in one pass: a "%"
        // and digit inside a value is not taken for another place. "CPU", "12%" and a sentence
        // read as "CPU, 12%." followed by the sentence.
        setNameOf(widgets->row, QCoreApplication::translate("Agent", "%1, %2. %3")
                                    .arg(qs(meter.title), qs(meter.value), qs(meter.detail))
                                    .toStdString());
    }
    openMonitor_->setEnabled(canOpen);
    setTipOf(openMonitor_, PanelCopy::systemMonitorTooltip(name));

    // The waiting update.
    const bool waiting = model_.waitingUpdate().has_value();
    updateDivider_->setVisible(waiting);
    update_->setVisible(waiting);
    if (waiting) {
        const auto room = PanelCopy::updateRoom(*model_.waitingUpdate(), model_.space());
        setTipOf(update_, room.tooltip);
        if (updateSymbol_->symbol() != room.symbol) updateSymbol_->setSymbol(room.symbol);
        setText(updateName_, room.name);
        setText(updateDetail_, room.detail);
        // The badge's parent is the row that symbolRow() made, which has no member of its own.
        setNameOf(updateSymbol_->parentWidget(),
                  QCoreApplication::translate("Agent", "%1. %2").arg(qs(room.name), qs(room.detail)).toStdString());
        makeRoomRow_->setVisible(room.makeRoom);
        makeRoom_->setEnabled(canOpen);
    }

    // What changed.
    const auto changes = PanelCopy::whatChanged(model_.daily(), model_.isMeasuring(), model_.historyProblem(), name,
                                                model_.environment().clock->now(), model_.measurementRetry());
    setTipOf(changed_, changes.tooltip);
    setText(changedTitle_, changes.title);
    changedSubtitle_->setVisible(changes.subtitle.has_value());
    if (changes.subtitle) setText(changedSubtitle_, *changes.subtitle);
    for (std::size_t i = 0; i < std::size(changes_); ++i) {
        auto& row = changes_[i];
        // With two changes, the first two rows are filled and the last two hidden; from a list
        // longer than changeRows, the rest is left out.
        const bool shown = i < changes.rows.size();
        row.row->setVisible(shown);
        if (!shown) continue;
        const auto& line = changes.rows[i];
        // The object name carries the id of the change shown, so it moves with the change and not
        // with the position.
        row.row->setObjectName(qs("change:" + line.id));
        setNameOf(row.row,
                  QCoreApplication::translate("Agent", "%1, %2").arg(qs(line.title), qs(line.change)).toStdString());
        setText(row.title, line.title);
        setText(row.change, line.change);
    }

    // The buttons.
    setText(openApp_, QCoreApplication::translate("Agent", "Open %1").arg(qs(name)).toStdString());
    // Disabling the container disables both buttons, so showChanges_->isEnabled() is false as well
    // when keys and focus are handled.
    buttons_->setEnabled(canOpen);
    // The content's fixed width is passed in, because the pair's own width() is not settled before
    // the first layout.
    static_cast<ButtonPair*>(buttons_)->arrange(panelWidth - 32 - 2 * frameWidth());
    fitHeight(true);
}

// The base class goes first. Passing false matters here: invalidating the parts again would post
// another layout request, and so on without end.
bool AgentPanel::event(QEvent* event) {
    const bool handled = QFrame::event(event);
    // The content's layouts tell the window last when what they hold changed size.
    if (event->type() == QEvent::LayoutRequest) fitHeight(false);
    return handled;
}

void AgentPanel::fitHeight(bool textsChanged) {
    // Texts that wrap make the panel taller or shorter at its fixed width.
    QLayout* outer = layout();
    if (!outer) return;
    // The layouts keep each part's height for a width until the part says it changed: after texts
    // changed in place every part that holds a layout says so, so that nothing is measured stale.
    // (Only then: saying so asks for a layout again, which ends here.)
    if (textsChanged) {
        // Innermost parts first, each layout with the layouts nested in it, so that every part is
        // measured with its content's fresh measures.
        const auto parts = findChildren<QWidget*>();
        // findChildren() lists a parent before its descendants, so walking the list backwards
        // reaches the innermost parts first.
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
            if (QLayout* inner = (*part)->layout()) {
                inner->invalidate();
                inner->activate();
                (*part)->updateGeometry();
            }
        }
    }
    outer->activate();
    // Wrapped texts make the height depend on the width, so it is asked for at 320 px. A layout
    // without such a dependence falls back to its size hint.
    int wanted = outer->hasHeightForWidth() ? outer->totalHeightForWidth(panelWidth) : -1;
    if (wanted <= 0) wanted = outer->totalSizeHint().height();
    // Resizing only on a difference lets a round of layout requests come to rest.
    if (wanted > 0 && wanted != height()) resize(panelWidth, wanted);
}

// All four buttons end here. The route names the place to open in the main application;
// std::nullopt asks for none.
void AgentPanel::open(const std::optional<std::string>& route) {
    if (!model_.places().appURL) return;
    model_.openMainApplication(route);
}

void AgentPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Going through click() takes the same path as the pointer. isVisibleTo() asks about
        // visibility within the panel.
        if (showChanges_ && showChanges_->isEnabled() && showChanges_->isVisibleTo(this)) showChanges_->click();
        // The key is used up even when the button cannot be clicked.
        return;
    }
    QFrame::keyPressEvent(event);  // Escape closes the popup
}

void AgentPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Space is read again at each opening. The open flag is not set here: that comes with the
    // visibility reader's queued report.
    model_.refreshSpace();
}

void AgentPanel::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // Closing is recorded at once instead of waiting for the queued report, which then finds the
    // flag already false and does nothing. The check also keeps openChanged(false) from being sent
    // twice.
    if (model_.isPanelOpen) setPanelOpen(false);
}

void AgentPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Sections that fill in while the panel is open make it taller: it stays on the screen.
    if (!isVisible()) return;
    QPoint at = pos();
    // A panel that opened above its item grows upwards: with the bottom edge at 1050, growing from
    // 400 to 460 px moves the top from 650 to 590. Otherwise the top stays and only placeInside()
    // may move it.
    if (bottomEdge_) at.setY(*bottomEdge_ - height());
    placeInside(at);
}

void AgentPanel::placeInside(QPoint at) {
    QScreen* screen = QGuiApplication::screenAt(at);
    // The point can lie on no screen at all, so the panel's own screen and then the primary one
    // stand in.
    if (!screen) screen = this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1: on an area from 0 to 1919, a 320
        // px panel can start at 1600 at most. std::max keeps the upper bound from falling below
        // the lower one, which std::clamp requires; a panel larger than the area is held at its
        // left and top edges.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width() + 1)));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height() + 1)));
    }
    if (at != pos()) move(at);
}

void AgentPanel::setPanelOpen(bool open) {
    // Closed, the sentences' room is measured afresh (for the busiest process of the next opening).
    if (!open) processor_.room = memory_.room = 0;
    // Set before the sampling update and the signal, so that a receiver calling isOpen() already
    // gets the new state.
    model_.isPanelOpen = open;
    model_.updateLoadSampling();
    Q_EMIT openChanged(open);
}

void AgentPanel::popUp(const QRect& itemArea) {
    // Comes first because the position above an item is worked out from height().
    fitHeight(true);
    const QPoint anchor = itemArea.isEmpty() ? QCursor::pos() : itemArea.bottomLeft();
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor, size());
    QPoint at = anchor;
    // Clears the edge of an earlier opening, which resizeEvent() would otherwise go on holding.
    bottomEdge_.reset();
    // An item in the lower half of the area, as on a bar at the bottom of the screen, opens the
    // panel upwards. With the item's top at 1050 and a height of 400, the panel starts at 650.
    if (!itemArea.isEmpty() && itemArea.center().y() > area.center().y()) {
        bottomEdge_ = itemArea.top();
        at = itemArea.topLeft() - QPoint(0, height());
    }
    // Placed before it is shown, so that it does not appear in one place and jump to another.
    placeInside(at);
    show();
    activateWindow();
    // A disabled button cannot take the focus, so the panel then opens without moving it.
    if (showChanges_ && showChanges_->isEnabled()) showChanges_->setFocus();
}

}  // namespace agent

#include "moc_AgentPanel.cpp"
