/*
 * Supplies the widgets and helpers that forms are put together from: a scrolling column of
 * sections, framed groups of rows, rows with texts at the left and a value at the right, and rows
 * that unfold. Lists inside a form leave scrolling to the form: PathList takes its full height and
 * passes wheel events on, and setUpFormRows hides a tree's scroll bars. keepRowInSight therefore
 * moves the surrounding scroll area instead. Font helpers scale from a widget's current font, so
 * the order and number of calls matter.
 */
#include "app/core/FormKit.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/core/Appearance.h"
#include "app/core/Symbols.h"

namespace app {

// The length is passed along, so the view needs no terminating null. Bytes that are not valid
// UTF-8 turn into replacement characters.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Plain text keeps a "<" in a path from being read as markup. The Ignored policy lets a layout
// make the label narrower than its hint, so a long text does not widen the form.
ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

// The whole text is kept in full_ because the label's own text may be a shortened copy. The
// tooltip and the accessible name carry it whole as well.
void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    setAccessibleName(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const {
    // A line's full height, so that underscores and descenders are not cut.
    return {fontMetrics().averageCharWidth() * 4, fontMetrics().lineSpacing() + 2};
}

QSize ElidedLabel::sizeHint() const {
    // Measured from full_, not from the shown text. The hints thus stay the same when elide()
    // replaces the text during a resize, and the layout has no new size to react to.
    return {fontMetrics().horizontalAdvance(full_) + 2, fontMetrics().lineSpacing() + 2};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    // Qt elides at grapheme boundaries, so no character is cut in two.
    const int width = qMax(0, contentsRect().width());
    // Eliding in the middle keeps both the start of a path and its file name. While the label has
    // no width yet, the whole text is set, and the next resize shortens it.
    setText(width > 0 ? fontMetrics().elidedText(full_, Qt::ElideMiddle, width) : full_);
}

namespace {

/// Lines that show their whole text as their tooltip; read-only.
class PathLinesModel final : public QStringListModel {
public:
    using QStringListModel::QStringListModel;
    // Both roles are answered with the display text, so a line elided in the view can still be
    // read whole.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) role = Qt::DisplayRole;
        return QStringListModel::data(index, role);
    }
    // QStringListModel marks its items editable, so the flag is taken away here.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QStringListModel::flags(index) & ~Qt::ItemIsEditable;
    }
};

}  // namespace

PathList::PathList(const std::vector<std::string>& paths, QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("paths"));
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(paths.size()));
    for (const auto& path : paths) lines.push_back(qtext(path));
    setModel(new PathLinesModel(lines, this));
    // The font must be set before the rows are measured below, or the fixed height would be worked
    // out for another font.
    makeMonospaced(this);
    // One row's height stands for all of them, which the multiplication below relies on.
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideMiddle);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // The rows' group shows through.
    viewport()->setAutoFillBackground(false);
    // An empty list has no row to measure, so the font's line spacing is used; it also serves as
    // the lower limit for a measured row.
    const int line = qMax(lines.isEmpty() ? 0 : sizeHintForRow(0), fontMetrics().lineSpacing());
    height_ = static_cast<int>(qMax<qsizetype>(lines.size(), 1)) * line + 2 * frameWidth();
    setFixedHeight(height_);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize PathList::sizeHint() const {
    return {fontMetrics().averageCharWidth() * 40, height_};
}

QSize PathList::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 4, height_};
}

// An ignored event goes on to the parent widget; the base class would consume it for a list that
// has nothing to scroll.
void PathList::wheelEvent(QWheelEvent* event) {
    // The form around the list scrolls.
    event->ignore();
}

// Prepares a tree to sit among form rows: no header, selection, editing, frame or scroll bars, and
// a background that lets the group show through. It keeps keyboard focus, so its rows can still be
// reached by key.
void setUpFormRows(QTreeView* rows) {
    rows->setHeaderHidden(true);
    rows->setRootIsDecorated(false);
    rows->setSelectionMode(QAbstractItemView::NoSelection);
    rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rows->setFrameShape(QFrame::NoFrame);
    rows->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    rows->setAllColumnsShowFocus(true);
    rows->setFocusPolicy(Qt::StrongFocus);
    rows->setAutoFillBackground(false);
    rows->viewport()->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Tells the layout that the height depends on the width, so it asks the view again when the
    // form gets wider or narrower.
    policy.setHeightForWidth(true);
    rows->setSizePolicy(policy);
}

// Scrolls the nearest scroll area that holds `rows` far enough to show the row at `index`. An
// invalid index, or a view outside such an area, changes nothing.
void keepRowInSight(QAbstractItemView* rows, const QModelIndex& index) {
    if (!index.isValid()) return;
    for (QWidget* up = rows->parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        // mapTo() below needs the area's widget to be an ancestor of the view, which this test
        // ensures.
        if (!area || !area->widget() || !area->widget()->isAncestorOf(rows)) continue;
        const QRect rect = rows->visualRect(index);
        const QPoint centre = rows->viewport()->mapTo(area->widget(), rect.center());
        // The margin counts from the row's centre: for a row 20 high it is 18, which covers the
        // half row and 8 pixels beyond it, above and below.
        area->ensureVisible(centre.x(), centre.y(), 0, rect.height() / 2 + 8);
        break;
    }
}

// Qt takes a single "&" in a menu title as the mark of a shortcut letter. Doubling it shows the
// character itself, so "Cut & Paste" is passed as "Cut && Paste".
QString menuText(const QString& title) {
    return QString(title).replace(QChar('&'), QStringLiteral("&&"));
}

QString menuText(const std::string& title) {
    return menuText(QString::fromStdString(title));
}

// Keeps the order given, which matters because Qt treats the first shortcut of an action as its
// primary one. A platform without a certain standard key yields an empty sequence, which is left
// out.
QList<QKeySequence> uniqueShortcuts(std::initializer_list<QKeySequence> sequences) {
    QList<QKeySequence> unique;
    for (const QKeySequence& sequence : sequences)
        if (!sequence.isEmpty() && !unique.contains(sequence)) unique.append(sequence);
    return unique;
}

int lineBox(const QFont& font) {
    return QFontMetrics(font).lineSpacing() + 2;
}

void makeSecondary(QWidget* widget) {
    showAsSecondaryText(widget);
}

// The family comes from the system, the size from the widget's present font times `scale`. Call it
// before makeCaption if both are wanted, as it reads the size left by earlier calls.
void makeMonospaced(QWidget* widget, double scale) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(widget->font().pointSizeF() * scale);
    widget->setFont(font);
}

// Shrinks from the current size, so a second call on the same widget would bring it to about 72
// percent.
void makeCaption(QWidget* widget) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    widget->setFont(font);
}

QLabel* headingLabel(const QString& text, double scale, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("title"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setAccessibleName(text);
    // The description tells assistive technology that the label is a heading, which its larger,
    // bolder font tells the eye.
    label->setAccessibleDescription(QCoreApplication::translate("Core", "heading"));
    return label;
}

QLabel* symbolLabel(std::string_view symbol, QWidget* parent, int size) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbolIcon(symbol).pixmap(size, size));
    label->setFixedSize(size, size);
    // Decorative: the text beside it says what it means.
    label->setAccessibleName(QString());
    label->setAccessibleDescription(QString());
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

// An empty symbol leaves just the text. The text wraps, and the symbol is aligned to the top so
// that it stays beside the first line.
QWidget* symbolLine(std::string_view symbol, const QString& text, bool secondary, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!symbol.empty()) layout->addWidget(symbolLabel(symbol, line), 0, Qt::AlignTop);
    auto* label = new QLabel(text, line);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (secondary) makeSecondary(label);
    layout->addWidget(label, 1);
    return line;
}

// Stacks an optional header, the framed group and an optional footer. An empty header or footer
// gets no label, so it leaves no gap.
FormSection::FormSection(const QString& header, const QString& footer, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (!header.isEmpty()) {
        auto* label = new QLabel(header, this);
        label->setObjectName(QStringLiteral("sectionHeader"));
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        makeSecondary(label);
        label->setAccessibleDescription(tr("heading"));
        layout->addWidget(label);
    }
    group_ = new QFrame(this);
    group_->setObjectName(QStringLiteral("formGroup"));
    static_cast<QFrame*>(group_)->setFrameShape(QFrame::StyledPanel);
    group_->setAutoFillBackground(true);
    group_->setBackgroundRole(QPalette::Base);
    rowsLayout_ = new QVBoxLayout(group_);
    rowsLayout_->setContentsMargins(10, 6, 10, 6);
    rowsLayout_->setSpacing(6);
    layout->addWidget(group_);
    if (!footer.isEmpty()) {
        auto* label = new QLabel(footer, this);
        label->setObjectName(QStringLiteral("sectionFooter"));
        label->setWordWrap(true);
        makeSecondary(label);
        makeCaption(label);
        layout->addWidget(label);
    }
}

// A line goes before every row but the first, so three rows get two lines. rows_ counts the rows
// alone, as the layout's own count would include the lines.
void FormSection::addRow(QWidget* row) {
    if (rows_ > 0) {
        auto* line = new QFrame(group_);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setEnabled(false);
        rowsLayout_->addWidget(line);
    }
    row->setParent(group_);
    rowsLayout_->addWidget(row);
    ++rows_;
}

LabeledRow::LabeledRow(QWidget* parent) : QWidget(parent) {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    texts_ = new QVBoxLayout();
    texts_->setSpacing(1);
    // The stretch gives the texts the spare width, which pushes a value added later to the right
    // edge.
    layout_->addLayout(texts_, 1);
}

ElidedLabel* LabeledRow::setTitle(const QString& title, bool path) {
    auto* label = new ElidedLabel(title, this);
    label->setObjectName(QStringLiteral("rowTitle"));
    if (path) makeMonospaced(label);
    // Inserted at the top, so the title stands above subtitles and notes even when they were added
    // before it.
    texts_->insertWidget(0, label);
    return label;
}

ElidedLabel* LabeledRow::addSubtitle(const QString& text, bool monospaced) {
    auto* label = new ElidedLabel(text, this);
    label->setObjectName(QStringLiteral("rowSubtitle"));
    makeSecondary(label);
    // A monospaced subtitle keeps the row's font size; others are made smaller.
    if (monospaced)
        makeMonospaced(label);
    else
        makeCaption(label);
    texts_->addWidget(label);
    return label;
}

// A note wraps over several lines, unlike the title and the subtitles, which are elided to one.
QLabel* LabeledRow::addNote(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("rowNote"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    makeSecondary(label);
    makeCaption(label);
    texts_->addWidget(label);
    return label;
}

// Goes in front of the texts whenever it is called, so the order of calls for the leading widget
// and the value does not matter.
void LabeledRow::setLeading(QWidget* widget) {
    layout_->insertWidget(0, widget, 0, Qt::AlignVCenter);
}

QLabel* LabeledRow::setValueText(const QString& text, bool secondary) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("rowValue"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (secondary) makeSecondary(label);
    layout_->addWidget(label, 0, Qt::AlignVCenter);
    return label;
}

void LabeledRow::setValue(QWidget* widget) {
    widget->setParent(this);
    layout_->addWidget(widget, 0, Qt::AlignVCenter);
}

// The content is not built here: makeContent_ is kept until the row first opens, so rows that stay
// closed cost little. The row itself takes the keyboard focus and the arrow takes none, which
// makes the row one stop for the Tab key.
DisclosureRow::DisclosureRow(QWidget* label, std::function<QWidget*(QWidget*)> makeContent, QWidget* parent)
    : QWidget(parent), makeContent_(std::move(makeContent)) {
    setFocusPolicy(Qt::StrongFocus);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(4);
    auto* top = new QHBoxLayout();
    top->setSpacing(4);
    arrow_ = new QToolButton(this);
    arrow_->setObjectName(QStringLiteral("disclosure"));
    arrow_->setArrowType(Qt::RightArrow);
    arrow_->setAutoRaise(true);
    arrow_->setFocusPolicy(Qt::NoFocus);
    arrow_->setAccessibleName(tr("Show more"));
    connect(arrow_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    top->addWidget(arrow_, 0, Qt::AlignTop);
    label->setParent(this);
    top->addWidget(label, 1);
    layout_->addLayout(top);
}

void DisclosureRow::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    arrow_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    arrow_->setAccessibleName(expanded ? tr("Show less") : tr("Show more"));
    // Built on the first opening and then kept. Closing just hides it, so whatever state its
    // widgets hold is there on the next opening. A maker that returns null is asked again next
    // time.
    if (expanded && !content_ && makeContent_) {
        content_ = makeContent_(this);
        if (content_) {
            // Indented under the label by a layout, which also holds for a scrolling content.
            auto* indented = new QHBoxLayout();
            indented->setContentsMargins(22, 0, 0, 0);
            indented->addWidget(content_);
            layout_->addLayout(indented);
        }
    }
    if (content_) content_->setVisible(expanded);
}

// Space and Return toggle the row as they would a button; other keys go to the base class, which
// lets them travel on to the parent.
void DisclosureRow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            setExpanded(!expanded_);
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

// Takes the focus on a click, so that the toggling keys work right after it.
void DisclosureRow::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

FormView::FormView(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    body_ = new QWidget(this);
    layout_ = new QVBoxLayout(body_);
    layout_->setContentsMargins(16, 12, 16, 16);
    layout_->setSpacing(16);
    // This stretch stays the last item: it keeps the sections at the top of a tall window, and
    // addSection and clear both count on it.
    layout_->addStretch(1);
    setWidget(body_);
}

void FormView::addSection(QWidget* section) {
    section->setParent(body_);
    // The index just before the stretch puts a new section below the earlier ones.
    layout_->insertWidget(layout_->count() - 1, section);
}

void FormView::clear() {
    while (layout_->count() > 1) {
        QLayoutItem* item = layout_->takeAt(0);
        // Deferred deletion lets a signal handler of a widget inside a section call clear()
        // without destroying the sender while it is still running.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
}

QPushButton* formButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    // In a dialog, Qt makes push buttons auto-default, so Return could press one by accident while
    // another field has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace app

#include "moc_FormKit.cpp"
