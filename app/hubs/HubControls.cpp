/*
 * Builds the small widgets around a hub page's rows: the bar with the review button, a notice
 * line, the two pickers of the large-file limits, and the delegate that paints a row's name cell.
 * Texts, button titles and enabled states come from HubControlsPresenter, and clicks go back to it
 * or, for the limits, to HubsFeature. The bar and the pickers don't track changes piece by piece:
 * a signal from a feature makes them read their whole state again in refresh(). The name cell
 * works through the model instead: data() turns a HubRow into roles, and paint() and sizeHint()
 * read those roles back and must agree on fonts and line counts.
 */
#include "app/hubs/HubControls.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/FormKit.h"
#include "app/core/Symbols.h"
#include "app/hubs/HubsFeature.h"
#include "app/monitor/MeterCard.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"

namespace app {

namespace {

QString hubText(const std::string& text) {
    return QString::fromStdString(text);
}

// Makes the font 15% smaller, so 10 pt becomes 8.5 pt. The font must be sized in points: for one
// sized in pixels, pointSizeF() is -1 and the product means nothing.
QFont captionFont(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

/// A caption label in the secondary colour, wrapping onto at most two lines.
QLabel* captionLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(captionFont(label->font()));
    // Word wrap alone sets no limit on the lines, so the height does: two lines of the caption
    // font plus 2 pixels. The font has to be set before this, or the larger default font would be
    // measured.
    label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * 2 + 2);
    markSecondary(label);
    return label;
}

/// A flat button drawn as a link.
QPushButton* linkButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setForegroundRole(QPalette::Link);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

}  // namespace

// ---- the selection bar ----

HubBar::HubBar(const HubPageContext& context, SidebarItem section, QWidget* parent)
    : QWidget(parent), context_(context), section_(section) {
    setObjectName(QStringLiteral("hubBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(16);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    headline_ = new QLabel(this);
    headline_->setTextFormat(Qt::PlainText);
    texts->addWidget(headline_);
    caption_ = captionLabel(this);
    texts->addWidget(caption_);
    // The texts take all the spare width, which keeps the button at the right edge.
    layout->addLayout(texts, 1);
    layout->addSpacing(8);
    review_ = new QPushButton(QCoreApplication::translate("Hubs", "Review\u2026"), this);
    review_->setDefault(true);
    // The key is written out by hand here, so it has to be changed together with the QShortcut
    // below.
    review_->setToolTip(QCoreApplication::translate("Hubs", "See exactly what happens before anything changes (%1)")
                            .arg(QStringLiteral("Ctrl+Return")));
    layout->addWidget(review_);
    connect(review_, &QPushButton::clicked, this, [this] { HubControlsPresenter::review(context_, section_); });
    // The shortcut belongs to the bar's parent when there is one. With the context set below, it
    // then works while the focus is anywhere inside that parent, for example in a list beside the
    // bar; owned by the bar, it would need the focus within the bar itself.
    shortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), parent ? parent : this);
    shortcut_->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut_, &QShortcut::activated, this, [this] {
        if (review_->isEnabled()) review_->click();
    });

    // What the bar shows depends on the choice, the pages, the scan and an open review, so a
    // change in each of them leads to the same full refresh.
    for (auto signal : {&HubsFeature::hubChosenChanged, &HubsFeature::hubPagesChanged})
        connect(&context_.hubs, signal, this, &HubBar::refresh);
    for (auto signal :
         {&ScanFeature::activityChanged, &ScanFeature::isUpdatingScanChanged, &ScanFeature::documentChanged})
        connect(&context_.scan, signal, this, &HubBar::refresh);
    connect(&context_.cleanup, &CleanupFeature::reviewChanged, this, &HubBar::refresh);
    // The signals report later changes only, so the first content has to be fetched here.
    refresh();
}

void HubBar::refresh() {
    const HubBarContent content = HubControlsPresenter::bar(context_, section_);
    headline_->setText(hubText(content.headline));
    caption_->setText(hubText(content.caption.value_or(std::string())));
    // A missing caption hides the label instead of leaving an empty line under the headline.
    caption_->setVisible(content.caption.has_value());
    review_->setEnabled(content.canReview);
    // Set after the headline, so that assistive tools name the bar by its current text.
    setAccessibleName(headline_->text());
}

void HubBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refreshSecondary(this);
}

// ---- a notice ----

HubNoticeRow::HubNoticeRow(const HubPageContext& context, HubNotice notice, QWidget* parent) : QWidget(parent) {
    const HubsFeature& hubs = context.hubs;
    SettingsFeature& settings = context.settings;
    // The row is built once from its notice and has no refresh: a changed notice, or a changed
    // button title, needs a new row.
    setObjectName(QStringLiteral("hubNotice"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(symbolIcon(notice.symbol).pixmap(size, size));
    layout->addWidget(icon, 0, Qt::AlignTop);
    text_ = new QLabel(hubText(notice.text), this);
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    markSecondary(text_);
    layout->addWidget(text_, 1, Qt::AlignTop);
    if (const auto title = HubControlsPresenter::noticeButton(hubs, settings, notice)) {
        button_ = linkButton(hubText(*title), this);
        layout->addWidget(button_, 0, Qt::AlignTop);
        // The notice is copied into the handler, but the two features are held by reference and
        // must outlive the row.
        connect(button_, &QPushButton::clicked, this,
                [&hubs, &settings, notice] { HubControlsPresenter::runNotice(hubs, settings, notice); });
    }
    if (notice.offersRefresh) {
        refresh_ = linkButton(QCoreApplication::translate("Hubs", "Refresh"), this);
        refresh_->setToolTip(QCoreApplication::translate("Hubs", "Ask the tools again what they store"));
        layout->addWidget(refresh_, 0, Qt::AlignTop);
        connect(refresh_, &QPushButton::clicked, this, [context] { HubControlsPresenter::refreshTools(context); });
    }
    setAccessibleName(text_->text());
}

void HubNoticeRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refreshSecondary(this);
}

// ---- the large-file limits ----

LargeFileLimitsPicker::LargeFileLimitsPicker(HubsFeature& hubs, QWidget* parent) : QWidget(parent), hubs_(hubs) {
    setObjectName(QStringLiteral("largeFileLimits"));
    setToolTip(QCoreApplication::translate(
        "Hubs", "Show only files at least this large that haven't been changed or opened for this long"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Adds one labelled box to the row. The order of the choices matters, because the handlers
    // below use the box's index directly as an index into the matching array of LargeFileLimits.
    auto picker = [&](const QString& title, const std::vector<std::string>& choices) {
        auto* label = new QLabel(title, this);
        auto* box = new QComboBox(this);
        box->setAccessibleName(title);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (const auto& choice : choices) box->addItem(hubText(choice));
        label->setBuddy(box);
        layout->addWidget(label);
        layout->addWidget(box);
        return box;
    };
    size_ = picker(QCoreApplication::translate("Hubs", "Minimum Size"), HubControlsPresenter::sizeChoiceTitles());
    years_ = picker(QCoreApplication::translate("Hubs", "Not Opened For"), HubControlsPresenter::yearChoiceTitles());
    layout->addStretch(1);
    // Connected after the boxes are filled: adding the first entry to an empty box selects it and
    // emits this signal, which would otherwise overwrite the stored limit with the first choice.
    connect(size_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when nothing is selected, which refresh() causes for a limit that is not
        // among the choices.
        if (refreshing_ || index < 0 || index >= int(std::size(LargeFileLimits::sizeChoices))) return;
        // Both limits are set together, so each handler passes on the other one's current value.
        hubs_.setLargeFileLimits(LargeFileLimits::sizeChoices[index], hubs_.hubLive().largeFiles.years);
    });
    connect(years_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (refreshing_ || index < 0 || index >= int(std::size(LargeFileLimits::yearChoices))) return;
        hubs_.setLargeFileLimits(hubs_.hubLive().largeFiles.minSize, LargeFileLimits::yearChoices[index]);
    });
    connect(&hubs_, &HubsFeature::hubLiveChanged, this, &LargeFileLimitsPicker::refresh);
    refresh();
}

void LargeFileLimitsPicker::refresh() {
    const LargeFileLimits& limits = hubs_.hubLive().largeFiles;
    // setCurrentIndex() emits currentIndexChanged when the index changes. The flag keeps the
    // handlers from sending the limits just read back to the feature.
    refreshing_ = true;
    const auto* size =
        std::find(std::begin(LargeFileLimits::sizeChoices), std::end(LargeFileLimits::sizeChoices), limits.minSize);
    // The position in the array is the box's index: the third choice gives 2. A limit that is not
    // in the list gives -1, so the box shows no selection rather than a wrong one.
    size_->setCurrentIndex(
        size == std::end(LargeFileLimits::sizeChoices) ? -1 : int(size - std::begin(LargeFileLimits::sizeChoices)));
    const auto* years =
        std::find(std::begin(LargeFileLimits::yearChoices), std::end(LargeFileLimits::yearChoices), limits.years);
    years_->setCurrentIndex(
        years == std::end(LargeFileLimits::yearChoices) ? -1 : int(years - std::begin(LargeFileLimits::yearChoices)));
    refreshing_ = false;
}

// ---- the name cell ----

QVariant HubNameCell::data(const HubRow& row, int role) {
    switch (role) {
        case Qt::DisplayRole:
            return hubText(row.title);
        case DetailRole:
            // A missing and an empty detail both give an invalid value, which paint() and
            // sizeHint() read as an empty string: no line is drawn and no height reserved. The
            // note works the same way.
            return row.detail && !row.detail->empty() ? hubText(*row.detail) : QVariant();
        case NoteRole:
            return row.note && !row.note->empty() ? hubText(*row.note) : QVariant();
        case IsGroupRole:
            return HubControlsPresenter::isGroup(row);
        case Qt::ToolTipRole:
            return hubText(HubControlsPresenter::nameTooltip(row));
        case Qt::AccessibleTextRole:
            // Read aloud as one sentence: the tooltip's lines "a" and "b" become "a, b".
            return hubText(HubControlsPresenter::nameTooltip(row)).replace(QLatin1Char('\n'), QStringLiteral(", "));
    }
    return {};
}

void HubNameCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    const QString title = base.text;
    // With the text removed, the style draws the rest of the cell, such as its background and
    // selection, and the lines are painted by hand on top. The title would otherwise appear twice.
    base.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QColor textColor = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // On a selected row the smaller lines take the title's colour, since the placeholder colour is
    // not chosen to be read on the highlight.
    const QColor secondary = selected ? textColor : option.palette.color(QPalette::PlaceholderText);
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &base, widget).adjusted(2, 0, -4, 0);
    QFont titleFont = option.font;
    // sizeHint() must use the same weight for groups, or the height it reserves won't match what
    // is drawn.
    if (index.data(IsGroupRole).toBool()) titleFont.setWeight(QFont::DemiBold);
    const QFont caption = captionFont(option.font);
    const QFontMetrics titleMetrics(titleFont), captionMetrics(caption);
    const QString detail = index.data(DetailRole).toString();
    const QString note = index.data(NoteRole).toString();

    // The note's lines, at most two, the second elided at its end.
    QStringList noteLines;
    if (!note.isEmpty()) {
        QTextLayout layout(note, caption);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid() && noteLines.size() < 2; line = layout.createLine()) {
            // The width has to be set before textStart() and textLength() are read, because this
            // is what breaks the line.
            line.setLineWidth(area.width());
            QString text = note.mid(line.textStart(), line.textLength());
            // When text remains after the second line, all of it from that line's start is elided
            // to the width. A note that would wrap to three lines keeps its first line and ends
            // the second with an ellipsis.
            if (noteLines.size() == 1 && line.textStart() + line.textLength() < note.size())
                text = captionMetrics.elidedText(note.mid(line.textStart()), Qt::ElideRight, area.width());
            noteLines << text.trimmed();
        }
        layout.endLayout();
    }
    // Each line in a box of its font's full line height, so that underscores and descenders show.
    const int titleBox = lineBox(titleFont), captionBox = lineBox(caption);
    // With a title box of 18 pixels and caption boxes of 15, a row with a detail and two note
    // lines needs 18 + 15 + 30 = 63.
    const int height = titleBox + (detail.isEmpty() ? 0 : captionBox) + int(noteLines.size()) * captionBox;
    // The block is centred: 63 pixels in an area of 69 start 3 below its top. In an area that is
    // too low the offset stays 0, so the title keeps its place and the last lines run over.
    int y = area.top() + std::max(0, (area.height() - height) / 2);
    // The painter is shared with the view's other cells, so the font and pen set here must not
    // remain after this one.
    painter->save();
    painter->setFont(titleFont);
    painter->setPen(textColor);
    constexpr int lineFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    // Elided in the middle, so that both the start and the end of a long name stay readable, such
    // as a file's extension.
    painter->drawText(QRect(area.left(), y, area.width(), titleBox), lineFlags,
                      titleMetrics.elidedText(title, Qt::ElideMiddle, area.width()));
    y += titleBox;
    painter->setFont(caption);
    painter->setPen(secondary);
    if (!detail.isEmpty()) {
        painter->drawText(QRect(area.left(), y, area.width(), captionBox), lineFlags,
                          captionMetrics.elidedText(detail, Qt::ElideMiddle, area.width()));
        y += captionBox;
    }
    for (const QString& line : noteLines) {
        painter->drawText(QRect(area.left(), y, area.width(), captionBox), lineFlags, line);
        y += captionBox;
    }
    painter->restore();
}

QSize HubNameCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QFont titleFont = option.font;
    if (index.data(IsGroupRole).toBool()) titleFont.setWeight(QFont::DemiBold);
    int lines = 0;
    if (!index.data(DetailRole).toString().isEmpty()) ++lines;
    // A note counts as two lines even if it turns out to need one, because its wrapping depends on
    // the width paint() gets. Short notes thus leave some space, but none is cut off.
    if (!index.data(NoteRole).toString().isEmpty()) lines += 2;
    // The 6 pixels become 3 above and 3 below once paint() centres the block: 18 + 3 * 15 + 6 =
    // 69. The style's own height wins where it is larger.
    size.setHeight(std::max(size.height(), lineBox(titleFont) + lines * lineBox(captionFont(option.font)) + 6));
    return size;
}

}  // namespace app

#include "moc_HubControls.cpp"
