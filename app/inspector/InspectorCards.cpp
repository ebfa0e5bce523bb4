/*
 * Turns a card model into a tree of Qt widgets. renderCard walks the sections top to bottom and
 * hands each row of a framed section to addRow, which picks a widget by the row's kind and appends
 * it to that section's form. Texts are copied into the widgets and actions into their signal
 * handlers, so the finished card does not read the model again. Qt parents own what is created
 * here. The one state passed from row to row is the open button line, which lets neighbouring
 * buttons of a group share a row.
 */
#include "app/inspector/InspectorCards.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include "app/core/Appearance.h"
#include "app/core/FormKit.h"
#include "app/core/Symbols.h"

namespace app {

namespace {

using Kind = CardRow::Kind;
using Style = CardRow::Style;

// Works on a copy of the label's current font and sets it back after the switch, so sizes are
// relative to what the label had before. Calling it twice with caption shrinks the text twice: 10
// pt becomes 8.5, then about 7.2. Because the copy is written last, a font set on the label inside
// the switch would be overwritten.
void applyStyle(QLabel* label, Style style) {
    QFont font = label->font();
    switch (style) {
        case Style::primary:
            break;
        case Style::secondary:
            showAsSecondaryText(label);
            break;
        case Style::caption:
            font.setPointSizeF(font.pointSizeF() * 0.85);
            showAsSecondaryText(label);
            break;
        case Style::headline:
            font.setBold(true);
            break;
        case Style::medium:
            font.setWeight(QFont::Medium);
            break;
    }
    label->setFont(font);
}

QLabel* wrappingLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Left to itself, QLabel guesses the format and would treat a name containing "<b>" as markup;
    // plain text shows it literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

/// The path line of a header: at most three lines, elided in the middle, the whole path as tooltip.
class PathLabel final : public QLabel {
public:
    // The font must be set before relayout(), which measures the path with it. The 240 pixels are
    // a starting width for the first text; resizeEvent() replaces it with the real one.
    PathLabel(const QString& path, QWidget* parent) : QLabel(parent), path_(path) {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        setFont(mono);
        setToolTip(path);
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Ignored makes the layout disregard the text's preferred width, so a long path cannot
        // widen the card.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setAccessibleName(path);
        relayout(240);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        relayout(width());
    }

private:
    // Treats three lines as one long strip, less three average characters for the space lost where
    // lines break. At a width of 240 and an 8 pixel average character, the strip is 240 * 3 - 8 *
    // 3 = 696 pixels. Widths below 40 count as 40, which keeps the strip from collapsing while the
    // label is still tiny.
    void relayout(int width) {
        const int available = std::max(40, width) * 3 - fontMetrics().averageCharWidth() * 3;
        QString shown = fontMetrics().elidedText(path_, Qt::ElideMiddle, available);
        // Break anywhere: paths have few spaces.
        QString broken;
        for (int i = 0; i < shown.size(); ++i) {
            broken += shown[i];
            // A zero-width space after a slash is an invisible place to wrap. It also means that
            // text() differs from the path, so the tooltip and accessible name are set from the
            // original.
            if (shown[i] == QLatin1Char('/')) broken += QChar(0x200B);
        }
        // Setting a text invalidates the layout, which can resize the label and lead back here.
        // Skipping an unchanged text ends that cycle.
        if (text() != broken) setText(broken);
    }
    // The full path. Each relayout elides from this and not from the shown text, so widening the
    // label brings hidden parts back.
    QString path_;
};

QWidget* symbolLabel(const CardRow& row, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(box);
    const int size = box->style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(symbolIcon(row.symbol, box).pixmap(size, size));
    // Keeps the icon beside the first line when the title wraps to several.
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    auto* text = wrappingLabel(qtext(row.title), box);
    applyStyle(text, row.style);
    layout->addWidget(text, 1);
    box->setAccessibleName(qtext(row.title));
    return box;
}

QPushButton* pushButton(const CardRow& row, QWidget* parent) {
    auto* button = new QPushButton(qtext(row.title), parent);
    if (!row.id.empty()) button->setObjectName(qtext(row.id));
    button->setEnabled(row.enabled);
    if (!row.help.empty()) button->setToolTip(qtext(row.help));
    // The handler owns a copy of the action, since the row is a reference into a model that may be
    // gone by the time of a click. The button is also the connection's context, so the connection
    // ends with it. An empty action makes the click do nothing.
    auto action = row.action;
    QObject::connect(button, &QPushButton::clicked, button, [action] {
        if (action) action();
    });
    return button;
}

// buttonLine and buttonGroup are the caller's variables and carry the open button line between
// calls. They must start as null and 0 for each form, and the rows must come in display order.
void addRow(QFormLayout* form, const CardRow& row, QWidget* parent, QHBoxLayout*& buttonLine, int& buttonGroup) {
    // Closes the open line unless this row is a button of the same non-zero group. Groups 1, 1, 2,
    // 0 give a line of two buttons, a line of one, and a button directly in the form. Any other
    // kind of row in between also ends the line, so a later button of group 1 starts a new one.
    if (row.kind != Kind::button || row.group == 0 || row.group != buttonGroup) {
        buttonLine = nullptr;
        buttonGroup = 0;
    }
    switch (row.kind) {
        case Kind::header: {
            auto* title = new HeadingLabel(qtext(row.title), parent);
            QFont font = title->font();
            font.setPointSizeF(font.pointSizeF() * 1.3);
            font.setWeight(QFont::DemiBold);
            title->setFont(font);
            title->setObjectName(QStringLiteral("cardTitle"));
            title->setAccessibleName(qtext(row.title));
            // A widget added without a label spans both columns of the form.
            form->addRow(title);
            if (!row.detail.empty()) {
                auto* path = new PathLabel(qtext(row.detail), parent);
                path->setObjectName(QStringLiteral("cardPath"));
                applyStyle(path, Style::secondary);
                form->addRow(path);
            }
            return;
        }
        case Kind::labeled: {
            QWidget* value = nullptr;
            if (row.busy) {
                auto* progress = new QProgressBar(parent);
                // An empty range turns the bar into a moving busy indicator with no percentage.
                progress->setRange(0, 0);
                progress->setMaximumWidth(60);
                progress->setMaximumHeight(10);
                progress->setTextVisible(false);
                progress->setAccessibleName(QCoreApplication::translate("Inspector", "Loading"));
                value = progress;
            } else {
                auto* column = new QWidget(parent);
                auto* layout = new QVBoxLayout(column);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(2);
                auto* main = wrappingLabel(qtext(row.value), column);
                main->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                main->setTextInteractionFlags(Qt::TextSelectableByMouse);
                layout->addWidget(main);
                if (!row.detail.empty()) {
                    auto* below = wrappingLabel(qtext(row.detail), column);
                    below->setAlignment(Qt::AlignRight);
                    applyStyle(below, Style::caption);
                    layout->addWidget(below);
                }
                value = column;
            }
            QWidget* label = nullptr;
            if (!row.symbol.empty()) {
                // The badge keeps its default style, so the row's own style has no effect on the
                // label of a labeled row.
                CardRow badge;
                badge.title = row.title;
                badge.symbol = row.symbol;
                label = symbolLabel(badge, parent);
            } else {
                label = wrappingLabel(qtext(row.title), parent);
            }
            form->addRow(label, value);
            return;
        }
        case Kind::text: {
            auto* label = wrappingLabel(qtext(row.title), parent);
            applyStyle(label, row.style);
            if (row.selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            form->addRow(label);
            return;
        }
        case Kind::symbolText:
            form->addRow(symbolLabel(row, parent));
            return;
        case Kind::button: {
            auto* button = pushButton(row, parent);
            if (row.group > 0) {
                if (!buttonLine) {
                    auto* line = new QWidget(parent);
                    buttonLine = new QHBoxLayout(line);
                    buttonLine->setContentsMargins(0, 0, 0, 0);
                    buttonGroup = row.group;
                    form->addRow(line);
                }
                // pushButton() created the button under the frame; it now belongs to the line's
                // widget and lives and hides with it.
                button->setParent(buttonLine->parentWidget());
                buttonLine->addWidget(button);
            } else {
                form->addRow(button);
            }
            return;
        }
        case Kind::prominentButton: {
            auto* button = pushButton(row, parent);
            button->setDefault(true);
            // Eight pixels above the natural height for the current title and font, so a hint of
            // 24 gives at least 32.
            button->setMinimumHeight(button->sizeHint().height() + 8);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            form->addRow(button);
            return;
        }
        case Kind::navigation: {
            auto* button = new NavigationRowButton(qtext(row.title), qtext(row.detail), qtext(row.value), parent);
            if (!row.id.empty()) button->setObjectName(qtext(row.id));
            if (!row.symbol.empty()) button->setIcon(symbolIcon(row.symbol, parent));
            if (!row.help.empty()) button->setToolTip(qtext(row.help));
            auto action = row.action;
            QObject::connect(button, &QAbstractButton::clicked, button, [action] {
                if (action) action();
            });
            form->addRow(button);
            return;
        }
        case Kind::link: {
            auto* label = new QLabel(parent);
            label->setTextFormat(Qt::RichText);
            // Both values are escaped because they go into markup, where a quote in the address
            // would end the attribute. The two-argument arg() fills both places in one pass;
            // chained calls would take the "%2" of an address containing "%2F" for the title's
            // place.
            label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(qtext(row.url).toHtmlEscaped(), qtext(row.title).toHtmlEscaped()));
            label->setToolTip(qtext(row.url));
            label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            auto action = row.action;
            // The label is not set to open links itself, so activating one, by mouse or keyboard,
            // runs the row's action and nothing else.
            QObject::connect(label, &QLabel::linkActivated, label, [action](const QString&) {
                if (action) action();
            });
            form->addRow(label);
            return;
        }
    }
}

}  // namespace

// The title goes into the base class's text, where paintEvent() reads it back; the detail and
// value are kept here because they are only painted.
NavigationRowButton::NavigationRowButton(QString title, QString detail, QString value, QWidget* parent)
    : QAbstractButton(parent), detail_(std::move(detail)), value_(std::move(value)) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// One text line, or two with a detail, plus 12 pixels. With a 16 pixel font that is 28 or 44.
// paintEvent() insets 4 pixels at top and bottom, so the two lines (32) fit in the remaining 36.
// The vertical policy is fixed, so a change to the painted lines needs a change here too.
QSize NavigationRowButton::sizeHint() const {
    const int lines = detail_.isEmpty() ? 1 : 2;
    return {200, fontMetrics().height() * lines + 12};
}

// Reserves the right side first, for the chevron and then the value, and gives the title and
// detail what is left. When the row is narrow these two are elided, while the value keeps its full
// width.
void NavigationRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect().adjusted(4, 4, -4, -4);
    // No separate focus frame is drawn, so this fill is also what shows keyboard focus.
    if (underMouse() || isDown() || hasFocus()) {
        painter.fillRect(rect(), palette().color(QPalette::Midlight));
    }
    int left = area.left();
    if (!icon().isNull()) {
        const int size = fontMetrics().height();
        icon().paint(&painter, QRect(left, area.top(), size, size));
        left += size + 6;
    }
    const QString chevron = QStringLiteral("›");
    const int chevronWidth = fontMetrics().horizontalAdvance(chevron) + 4;
    const int valueWidth = value_.isEmpty() ? 0 : fontMetrics().horizontalAdvance(value_) + 8;
    // For a row 200 wide the inset area runs from 4 to 195. With a 16 pixel icon, left is 4 + 16 +
    // 6 = 26; with a 10 pixel chevron and no value, 195 - 26 - 10 = 159 pixels remain for the
    // text.
    const QRect textArea(left, area.top(), area.right() - left - chevronWidth - valueWidth, area.height());
    painter.setPen(palette().color(QPalette::WindowText));
    const int line = fontMetrics().height();
    painter.drawText(QRect(textArea.left(), textArea.top(), textArea.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textArea.width()));
    if (!detail_.isEmpty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(QRect(textArea.left(), textArea.top() + line, textArea.width(), line),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(detail_, Qt::ElideMiddle, textArea.width()));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    if (!value_.isEmpty())
        painter.drawText(QRect(area.right() - chevronWidth - valueWidth, area.top(), valueWidth, area.height()),
                         Qt::AlignRight | Qt::AlignVCenter, value_);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(QRect(area.right() - chevronWidth, area.top(), chevronWidth, area.height()),
                     Qt::AlignRight | Qt::AlignVCenter, chevron);
}

// Tries the platform's own symbol, then the desktop theme's icon, then the widget style's standard
// icon. Without a widget there is no style, so the last step is skipped and the result can be a
// null icon; callers must allow for that, as the navigation row does when painting.
QIcon symbolIcon(const std::string& symbol, const QWidget* widget) {
    struct Entry {
        const char* symbol;
        const char* theme;
        QStyle::StandardPixmap fallback;
    };
    static const Entry table[] = {
        {"checkmark.circle.fill", "emblem-default", QStyle::SP_DialogApplyButton},
        {"info.circle.fill", "dialog-information", QStyle::SP_MessageBoxInformation},
        {"info.circle", "dialog-information", QStyle::SP_MessageBoxInformation},
        {"hand.raised.fill", "dialog-warning", QStyle::SP_MessageBoxWarning},
        {"gearshape.fill", "preferences-system", QStyle::SP_ComputerIcon},
        {"lock.fill", "changes-prevent", QStyle::SP_MessageBoxCritical},
        {"questionmark.circle", "dialog-question", QStyle::SP_MessageBoxQuestion},
        {"square.stack.3d.up", "view-list-details", QStyle::SP_FileDialogDetailedView},
        {"checklist", "view-list-details", QStyle::SP_FileDialogListView},
    };
    if (platform::hasOwnSymbol(symbol)) return platform::symbolIcon(symbol);
    QStyle* style = widget ? widget->style() : nullptr;
    for (const auto& entry : table) {
        // Whole names are compared, so "info.circle" does not match the entry "info.circle.fill".
        if (symbol != entry.symbol) continue;
        QIcon icon = QIcon::fromTheme(QString::fromLatin1(entry.theme));
        if (icon.isNull() && style) icon = style->standardIcon(entry.fallback, nullptr, widget);
        return icon;
    }
    // A name the table lacks gets the style's folder icon.
    return style ? style->standardIcon(QStyle::SP_DirIcon, nullptr, widget) : QIcon();
}

// With a null parent the caller owns the returned widget. placeSection is called during this
// function and not kept; it receives the card widget as the parent for what it builds.
QWidget* renderCard(const CardModel& card, QWidget* parent,
                    const std::function<QWidget*(const BestGuessPlace&, QWidget*)>& placeSection) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("inspectorCard"));
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(12);
    for (std::size_t i = 0; i < card.sections.size(); ++i) {
        const auto& section = card.sections[i];
        // The index counts only when a best guess exists; otherwise the section at that position
        // is drawn like the others. If the callback is missing or returns null, the section is
        // left out and its rows are not drawn as a fallback.
        if (card.bestGuess && i == card.bestGuessSection) {
            if (QWidget* own = placeSection ? placeSection(*card.bestGuess, widget) : nullptr) column->addWidget(own);
            continue;
        }
        // A section with neither rows nor header is dropped along with its footer. A header alone
        // is enough to keep it, and then its frame is empty.
        if (section.rows.empty() && section.header.empty()) continue;
        if (!section.header.empty()) {
            auto* header = new QLabel(qtext(section.header), widget);
            QFont font = header->font();
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 0.9);
            header->setFont(font);
            applyStyle(header, Style::secondary);
            column->addWidget(header);
        }
        auto* frame = new QFrame(widget);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setAutoFillBackground(true);
        frame->setBackgroundRole(QPalette::Base);
        auto* form = new QFormLayout(frame);
        form->setRowWrapPolicy(QFormLayout::WrapLongRows);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        // Declared per section, so a button group never continues into the next frame, even if the
        // number is the same.
        QHBoxLayout* buttonLine = nullptr;
        int buttonGroup = 0;
        for (const auto& row : section.rows) addRow(form, row, frame, buttonLine, buttonGroup);
        column->addWidget(frame);
        if (!section.footer.empty()) {
            auto* footer = wrappingLabel(qtext(section.footer), widget);
            applyStyle(footer, Style::caption);
            column->addWidget(footer);
        }
    }
    // Takes up spare height at the bottom, so the sections stay together at the top of a tall
    // panel.
    column->addStretch(1);
    return widget;
}

}  // namespace app

#include "moc_InspectorCards.cpp"
