#pragma once
// A small kit for grouped forms, shared by the cleanup and uninstall pages: a scrolling form of
// sections, a section with its header and footer, a labelled row (title, subtitles, a trailing
// value), a disclosure row whose content is made the first time it opens, a label that elides in
// the middle and shows the whole text as its tooltip, a list of paths in one widget however many
// there are, and the decorative symbol of a line.

#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QListView>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class QAbstractItemView;
class QModelIndex;
class QPushButton;
class QTreeView;
class QVBoxLayout;
class QHBoxLayout;

namespace app {

/// Qt text of UTF-8 bytes; ill-formed sequences read as U+FFFD.
QString qtext(std::string_view text);

/// One line of text elided in the middle at whole characters, the full text as its tooltip.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString full_;
};

/// Paths, one a line, in one read-only list however many there are: each line monospaced and
/// elided in the middle with the whole path as its tooltip. It is as tall as its lines and never
/// scrolls by itself: the form around it scrolls (one scroll bar), and only the lines in sight are
/// painted.
class PathList final : public QListView {
    Q_OBJECT
public:
    explicit PathList(const std::vector<std::string>& paths, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    int height_ = 0;
};

/// Sets up a list of rows that lives inside a form: no frame, header or scroll bars of its own (the
/// form scrolls), no selection or editing, as tall as its rows for its width, keyboard focus.
void setUpFormRows(QTreeView* rows);
/// Scrolls the form around the rows so that the row at `index` is in sight.
void keepRowInSight(QAbstractItemView* rows, const QModelIndex& index);

/// A title as a menu or a menu's button shows it: an "&" in it is a character, not the mark of a
/// mnemonic.
QString menuText(const QString& title);
QString menuText(const std::string& title);

/// The key sequences without empty ones and without repeats, in order: a key bound twice to one
/// action is ambiguous and does nothing (the desktop's standard key is often the same as ours).
QList<QKeySequence> uniqueShortcuts(std::initializer_list<QKeySequence> sequences);

/// The height of one line of text in the font: its full line spacing and two pixels, so that
/// underscores and descenders are never cut. Rows drawn line by line give each line this box.
int lineBox(const QFont& font);

/// Text styles of the forms.
void makeSecondary(QWidget* widget);
void makeMonospaced(QWidget* widget, double scale = 0.92);
void makeCaption(QWidget* widget);
/// A title marked as a heading for accessibility, `scale` times the body font, semibold.
QLabel* headingLabel(const QString& text, double scale, QWidget* parent);
/// A symbol drawn at the text's size, hidden from accessibility.
QLabel* symbolLabel(std::string_view symbol, QWidget* parent, int size = 16);
/// A line of the symbol beside a wrapping text.
QWidget* symbolLine(std::string_view symbol, const QString& text, bool secondary, QWidget* parent);

/// A section: a header above a rounded group of rows and a footer under it.
class FormSection final : public QWidget {
    Q_OBJECT
public:
    FormSection(const QString& header, const QString& footer, QWidget* parent = nullptr);
    void addRow(QWidget* row);
    int rowCount() const { return rows_; }

private:
    QVBoxLayout* rowsLayout_;
    QWidget* group_;
    int rows_ = 0;
};

/// A labelled row: the title (elided in the middle), the subtitles under it in the secondary
/// colour, and the value at the trailing edge.
class LabeledRow final : public QWidget {
    Q_OBJECT
public:
    explicit LabeledRow(QWidget* parent = nullptr);
    /// The title; `path` draws it monospaced.
    ElidedLabel* setTitle(const QString& title, bool path = false);
    /// A one-line subtitle elided in the middle.
    ElidedLabel* addSubtitle(const QString& text, bool monospaced = false);
    /// A wrapping subtitle.
    QLabel* addNote(const QString& text);
    /// A leading widget (an icon) before the texts.
    void setLeading(QWidget* widget);
    /// The value: a text with monospaced digits, or any widget.
    QLabel* setValueText(const QString& text, bool secondary = false);
    void setValue(QWidget* widget);
    QVBoxLayout* textLayout() const { return texts_; }

private:
    QHBoxLayout* layout_;
    QVBoxLayout* texts_;
};

/// A row with a disclosure arrow; its content is made by `makeContent` the first time it opens.
/// Space or Enter on the row toggles it.
class DisclosureRow final : public QWidget {
    Q_OBJECT
public:
    DisclosureRow(QWidget* label, std::function<QWidget*(QWidget* parent)> makeContent, QWidget* parent = nullptr);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    QWidget* content() const { return content_; }
    QToolButton* toggleButton() const { return arrow_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QToolButton* arrow_;
    QVBoxLayout* layout_;
    std::function<QWidget*(QWidget*)> makeContent_;
    QWidget* content_ = nullptr;
    bool expanded_ = false;
};

/// A scrolling grouped form: sections stacked from the top.
class FormView final : public QScrollArea {
    Q_OBJECT
public:
    explicit FormView(QWidget* parent = nullptr);
    void addSection(QWidget* section);
    /// Removes every section.
    void clear();
    QWidget* body() const { return body_; }

private:
    QWidget* body_;
    QVBoxLayout* layout_;
};

/// A push button that never becomes the default by itself.
QPushButton* formButton(const QString& title, QWidget* parent);

}  // namespace app
