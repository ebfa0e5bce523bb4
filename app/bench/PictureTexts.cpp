#include "app/bench/PictureTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QXmlStreamReader>

#include "app/bench/PictureContrast.h"

namespace app_bench {

namespace {

QStringList wordsOf(const QString& text) {
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    QStringList words;
    for (auto match = word.globalMatch(text); match.hasNext();) words << match.next().captured().toLower();
    return words;
}

bool shownTo(QWidget& root, QWidget* widget) {
    return widget->isVisibleTo(&root) && widget->isVisible();
}

QString plainText(const QLabel& label) {
    if (label.textFormat() == Qt::PlainText || !Qt::mightBeRichText(label.text())) return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

// The width of the widget's rect that its ancestors leave in sight: a row wider than the column
// that holds it shows its end cut off. (A widget out of sight altogether is not checked.)
int widthInSight(QWidget& root, QWidget& widget, const QRect& rect) {
    const QRect seen = visibleArea(root, &widget, rect);
    return seen.isEmpty() ? rect.width() : seen.width();
}

// A label's text needs more room than the label has: wider than it (or than what of it is in
// sight) when it does not wrap, higher than it for its width when it does (a pixel of slack for
// rounding).
bool cutShort(QWidget& root, QLabel& label) {
    if (label.text().isEmpty() || !label.pixmap().isNull()) return false;
    QRect room = label.contentsRect();
    room.setWidth(std::min(room.width(), widthInSight(root, label, room)));
    if (label.wordWrap()) return label.heightForWidth(label.width()) > label.height() + 1;
    QFontMetrics metrics(label.font());
    int needed = 0;
    if (label.textFormat() == Qt::PlainText || !Qt::mightBeRichText(label.text())) {
        for (const QString& line : label.text().split(QLatin1Char('\n')))
            needed = std::max(needed, metrics.horizontalAdvance(line));
    } else {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(label.text());
        needed = qCeil(document.idealWidth());
    }
    return needed > room.width() + 1;
}

bool cutShort(QWidget& root, QAbstractButton& button) {
    if (button.text().isEmpty()) return false;
    if (auto* tool = qobject_cast<QToolButton*>(&button); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return false;
    const int room = std::min(button.width(), widthInSight(root, button, button.rect()));
    return button.sizeHint().width() > room + 1;
}

}  // namespace

CatalogWords CatalogWords::read(const std::filesystem::path& catalog) {
    CatalogWords found;
    QFile file(QString::fromStdString(catalog.string()));
    if (!file.open(QIODevice::ReadOnly)) return found;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("source"))
            for (const QString& word : wordsOf(xml.readElementText())) found.words_.insert(word);
    }
    found.passOverTheSystemsWords();
    return found;
}

void CatalogWords::passOverNamesUnder(const std::filesystem::path& folder) {
    // The folders it lies in too: their names show in its paths.
    for (const auto& part : folder) passOver(wordsOf(QString::fromStdString(part.string())));
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        passOver(wordsOf(QString::fromStdString(it->path().filename().string())));
}

void CatalogWords::passOver(const QStringList& words) {
    for (const QString& word : words) words_.erase(word.toLower());
}

QStringList CatalogWords::untranslated(const QString& text) const {
    // A command line is data too: its options start with "--".
    static const QRegularExpression option(QStringLiteral("(^|\\s)--?[a-z]"));
    if (dataTexts_.count(text.simplified()) || text.contains(option)) return {};
    // Paths, file names and identifiers are data: a word with a "/", a "~", a "_" or a "." in it.
    QStringList found;
    for (const QString& token :
         outsideBrackets(text).split(QRegularExpression(QStringLiteral("[\\s·,()]+")), Qt::SkipEmptyParts)) {
        static const QRegularExpression data(QStringLiteral("[/~_]|\\w\\.\\w"));
        if (token.contains(data)) continue;
        for (const QString& word : wordsOf(token))
            if (words_.count(word)) found << word;
    }
    return found;
}

void CatalogWords::passOverTheSystemsWords() {
    // What the desktop names in its own words and catalogs: the kinds of files.
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) dataTexts_.insert(type.comment().simplified());
    // The names of keys, which are not translated.
    const auto keys = [&](int from, int to) {
        for (int key = from; key <= to; ++key) {
            const QKeySequence sequence(
                QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier,
                                static_cast<Qt::Key>(key)));
            for (const auto format : {QKeySequence::PortableText, QKeySequence::NativeText})
                passOver(wordsOf(sequence.toString(format)));
        }
    };
    // The keys the program's shortcuts use: the printable ones, Escape to Page Down, the function keys.
    keys(Qt::Key_Space, Qt::Key_AsciiTilde);
    keys(Qt::Key_Escape, Qt::Key_PageDown);
    keys(Qt::Key_F1, Qt::Key_F35);
    // ICU's own words for a relative date ("yesterday", "2 days ago"), from its locale data.
    passOver({QStringLiteral("yesterday"), QStringLiteral("today"), QStringLiteral("tomorrow"), QStringLiteral("ago"),
              QStringLiteral("seconds"), QStringLiteral("minutes"), QStringLiteral("hours"), QStringLiteral("days"),
              QStringLiteral("weeks"), QStringLiteral("months"), QStringLiteral("years")});
}

void CatalogWords::passOverTexts(const QStringList& texts) {
    for (const QString& text : texts) dataTexts_.insert(text.simplified());
}

QString outsideBrackets(const QString& text) {
    QString outside;
    int depth = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('[')) {
            ++depth;
            outside += QLatin1Char(' ');
        } else if (c == QLatin1Char(']') && depth > 0) {
            --depth;
        } else if (depth == 0) {
            outside += c;
        }
    }
    return outside;
}

std::vector<TextProblem> textProblems(QWidget& root, const CatalogWords& words) {
    std::vector<TextProblem> problems;
    const auto check = [&](const QString& text, bool cut) {
        if (text.trimmed().isEmpty()) return;
        const QString shown = text.simplified();
        if (const QStringList untranslated = words.untranslated(shown); !untranslated.isEmpty())
            problems.push_back(
                {shown, QStringLiteral("not translated (%1)").arg(untranslated.join(QLatin1String(", ")))});
        else if (shown.count(QLatin1Char('[')) > shown.count(QLatin1Char(']')))
            problems.push_back({shown, QStringLiteral("cut short (no closing bracket)")});
        else if (cut)
            problems.push_back({shown, QStringLiteral("wider than its widget")});
    };
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!shownTo(root, widget) || visibleArea(root, widget, widget->rect()).isEmpty()) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->pixmap().isNull()) check(plainText(*label), cutShort(root, *label));
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const auto* tool = qobject_cast<QToolButton*>(button);
            if (!tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly)
                check(QString(button->text()).remove(QLatin1Char('&')), cutShort(root, *button));
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            check(box->title(), false);
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int tab = 0; tab < tabs->count(); ++tab) check(tabs->tabText(tab), false);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            forEachShownCell(*view, [&](const QModelIndex& index, const QRect&) {
                check(index.data(Qt::DisplayRole).toString(), false);
            });
            // The column titles of a table or a tree.
            if (const QAbstractItemModel* model = view->model())
                for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
                    check(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), false);
        }
    }
    return problems;
}

std::vector<TextProblem> menuTextProblems(QWidget& menu, const CatalogWords& words) {
    std::vector<TextProblem> problems;
    for (QAction* action : menu.actions()) {
        if (!action->isVisible() || action->isSeparator()) continue;
        const QString text = action->text().remove(QLatin1Char('&')).simplified();
        if (const QStringList untranslated = words.untranslated(text); !untranslated.isEmpty())
            problems.push_back(
                {text, QStringLiteral("not translated (%1)").arg(untranslated.join(QLatin1String(", ")))});
    }
    return problems;
}

}  // namespace app_bench
