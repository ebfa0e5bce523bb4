#pragma once
// The translation check of the pictures: run in the pseudo-locale en_XA (every text of the catalog
// accented, 40 % longer and in brackets), each text a picture shows must be a translated one, and
// must fit its widget. A text shows a word of the English catalog outside every bracket when it
// was not translated, or pasted together from pieces around a translated one; it has lost its
// closing bracket, or needs more room than its widget has, when it is cut short.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <set>
#include <vector>

class QWidget;

namespace app_bench {

/// The words of a catalog's English texts (lower case, three letters or more), less the words that
/// also name files and folders under the data folders (the homes the pictures show), the names of
/// keys and the texts the desktop gives (its names of file kinds): a name that is data is not a
/// text to translate. Paths, file names and identifiers in a text are passed over too.
class CatalogWords {
public:
    /// The words of the catalog file (the .ts the build keeps), none when it can't be read.
    static CatalogWords read(const std::filesystem::path& catalog);

    /// The words of every file and folder name under the folder no longer count.
    void passOverNamesUnder(const std::filesystem::path& folder);
    /// These words no longer count.
    void passOver(const QStringList& words);
    /// These whole texts are data (a fixture's names: its apps, its rules).
    void passOverTexts(const QStringList& texts);

    /// The catalog's words in the text outside its bracketed parts.
    QStringList untranslated(const QString& text) const;

    bool empty() const { return words_.empty(); }

private:
    /// The words of the names of keys, and the texts the desktop gives (its names of file kinds),
    /// no longer count.
    void passOverTheSystemsWords();

    std::set<QString> words_;
    std::set<QString> dataTexts_;
};

/// The text outside its bracketed parts ("[…]", nested ones too; an unclosed one runs to the end).
QString outsideBrackets(const QString& text);

struct TextProblem {
    QString text;
    QString problem;
};

/// What is wrong with the texts `root` shows through a visible label, button, group box, tab,
/// or list cell: a word of the catalog outside the brackets, a lost closing bracket, a label or
/// button narrower (or, wrapping, lower) than its text needs.
std::vector<TextProblem> textProblems(QWidget& root, const CatalogWords& words);

/// As `textProblems`, for the texts of a menu's visible actions.
std::vector<TextProblem> menuTextProblems(QWidget& menu, const CatalogWords& words);

}  // namespace app_bench
