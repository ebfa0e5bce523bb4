#include "app/bench/PictureTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QXmlStreamReader>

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

// A label's text needs more room than the label has: wider than it when it does not wrap, higher
// than it for its width when it does (a pixel of slack for rounding).
bool cutShort(QLabel& label) {
    if (label.text().isEmpty() || !label.pixmap().isNull()) return false;
    const QRect room = label.contentsRect();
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

bool cutShort(QAbstractButton& button) {
    if (button.text().isEmpty()) return false;
    if (auto* tool = qobject_cast<QToolButton*>(&button); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return false;
    return button.sizeHint().width() > button.width() + 1;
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
    return found;
}

void CatalogWords::passOverNamesUnder(const std::filesystem::path& folder) {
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
    QStringList found;
    for (const QString& word : wordsOf(outsideBrackets(text)))
        if (words_.count(word)) found << word;
    return found;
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
        if (!shownTo(root, widget)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->pixmap().isNull()) check(plainText(*label), cutShort(*label));
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const auto* tool = qobject_cast<QToolButton*>(button);
            if (!tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly)
                check(QString(button->text()).remove(QLatin1Char('&')), cutShort(*button));
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            check(box->title(), false);
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int tab = 0; tab < tabs->count(); ++tab) check(tabs->tabText(tab), false);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            const QAbstractItemModel* model = view->model();
            if (!model) continue;
            const QRect shown = view->viewport()->rect();
            for (int row = 0; row < std::min(model->rowCount(view->rootIndex()), 200); ++row)
                for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                    const QModelIndex index = model->index(row, column, view->rootIndex());
                    if ((view->visualRect(index) & shown).isEmpty()) continue;
                    check(index.data(Qt::DisplayRole).toString(), false);
                }
            // The column titles of a table or a tree.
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
