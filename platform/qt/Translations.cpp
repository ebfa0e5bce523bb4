/*
 * Picks the translation catalog the environment asks for, loads it and keeps it until another load
 * replaces it. The load runs in steps: environment variables become a list of languages, the list
 * becomes a file, and the file becomes a translator, whose locale is then set for figures and
 * dates. Two static pointers carry the state between calls: the catalog, and the application
 * object it was installed into. The install into the application happens at the end of the load
 * when that object exists, otherwise from the start-up hook when it is made. Nothing here is
 * locked, so the calls belong on one thread.
 */
#include "platform/qt/Translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <cstdlib>

#include "support/Translation.h"

namespace platform {

namespace {

QTranslator*& loadedCatalog() {
    static QTranslator* catalog = nullptr;  // lives as long as the program: texts are made until it ends
    return catalog;
}

// Only ever compared with the current instance, never followed, so it does no harm that it may
// name an application object that has ended.
QCoreApplication*& catalogInstalledInto() {
    static QCoreApplication* application = nullptr;
    return application;
}

// A catalog loaded again takes the place of the one before: that one leaves the application and ends.
void replaceLoadedCatalog(QTranslator* catalog) {
    QTranslator* before = loadedCatalog();
    loadedCatalog() = catalog;
    if (!before) return;
    // The old translator is taken out only of the application it went into, and before it is
    // deleted, so the application keeps no pointer to a deleted object.
    if (catalogInstalledInto() && catalogInstalledInto() == QCoreApplication::instance())
        QCoreApplication::removeTranslator(before);
    catalogInstalledInto() = nullptr;
    delete before;
}

QString environmentVariable(const char* name) {
    return QString::fromLocal8Bit(std::getenv(name));
}

}  // namespace

QStringList wantedLanguages(const std::function<QString(const char* name)>& variable) {
    QStringList names;
    // The locale in effect for messages: LC_ALL, then LC_MESSAGES, then LANG.
    QString locale = variable("LC_ALL");
    if (locale.isEmpty()) locale = variable("LC_MESSAGES");
    if (locale.isEmpty()) locale = variable("LANG");
    // Cuts encoding and modifier: "de_AT.UTF-8@euro" becomes "de_AT" at the dot, and "de_AT@euro"
    // becomes "de_AT" at the at sign.
    const auto plain = [](QString name) {
        name = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        return name;
    };
    const QString effective = plain(locale);
    // Returns before LANGUAGE is read, so LANGUAGE=fr has no effect under LC_ALL=C.
    if (effective == QLatin1String("C") || effective == QLatin1String("POSIX")) return {};
    // LANGUAGE's list comes first, as for every program using gettext, when a locale is set.
    if (!effective.isEmpty())
        for (const QString& entry : variable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts))
            names << plain(entry);
    // May be empty when no variable is set; the loop below skips empty names.
    names << effective;
    QStringList languages;
    for (const QString& name : names) {
        if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX")) continue;
        const QString language = name.section(QLatin1Char('_'), 0, 0);
        // The full name goes before its bare language, and duplicates keep their first place:
        // "de_AT" then "de_CH" gives de_AT, de, de_CH.
        for (const QString& candidate : {name, language})
            if (!languages.contains(candidate)) languages << candidate;
    }
    return languages;
}

std::optional<std::filesystem::path> catalogFor(const QStringList& languages,
                                                const std::vector<std::filesystem::path>& folders) {
    // Languages are the outer loop, so a more wanted language in the last folder beats a less
    // wanted one in the first.
    for (const QString& language : languages)
        for (const auto& folder : folders) {
            const auto file = folder / ("pardle_" + language.toStdString() + ".qm");
            // With an error code, a folder that is absent or can't be read counts as having no
            // catalog instead of throwing.
            std::error_code error;
            if (std::filesystem::is_regular_file(file, error)) return file;
        }
    return std::nullopt;
}

QString textLocaleFor(const std::optional<std::filesystem::path>& catalog,
                      const std::function<QString(const char* name)>& variable) {
    // "pardle_de_AT.qm" is written for "de_AT".
    std::optional<std::string> written;
    if (catalog) {
        const std::string stem = catalog->stem().string();
        // Cuts after the first underscore only: "pardle_de_AT" has it at index 6, which leaves
        // "de_AT".
        written = stem.substr(stem.find('_') + 1);
    }
    return QString::fromStdString(
        support::textLocaleFor(written, [&](const char* name) { return variable(name).toStdString(); }));
}

std::optional<std::filesystem::path> loadTranslations(const std::vector<std::filesystem::path>& folders) {
    // The figures of a text read in the language of its words.
    const auto writeIn = [](const std::optional<std::filesystem::path>& catalog) {
        const QString locale = textLocaleFor(catalog, environmentVariable);
        support::setTextLocale(locale.toStdString());
        QLocale::setDefault(QLocale(locale));
    };
    const auto file = catalogFor(wantedLanguages(environmentVariable), folders);
    if (!file) {
        writeIn(std::nullopt);
        return std::nullopt;
    }
    auto* catalog = new QTranslator;
    if (!catalog->load(QString::fromStdString(file->string()))) {
        delete catalog;
        // A file that fails to load leaves the texts in English, so the figures must follow
        // English too, not the language of the file.
        writeIn(std::nullopt);
        return std::nullopt;
    }
    writeIn(file);
    // The function holds the bare pointer, so the catalog must outlive its use. It is installed
    // before replaceLoadedCatalog deletes the earlier catalog. A null string means the catalog
    // lacks the text; that is passed on as none, apart from a translation that is empty.
    support::installTranslations([catalog](const char* context, const char* english) -> std::optional<std::string> {
        const QString text = catalog->translate(context, english);
        if (text.isNull()) return std::nullopt;
        return text.toStdString();
    });
    replaceLoadedCatalog(catalog);
    if (QCoreApplication::instance()) installTranslationsIntoApplication();
    return file;
}

void installTranslationsIntoApplication() {
    QTranslator* catalog = loadedCatalog();
    QCoreApplication*& installedInto = catalogInstalledInto();
    // Without an application object both pointers are null and equal, so this returns then as
    // well; a second call for the same application installs nothing twice.
    if (!catalog || installedInto == QCoreApplication::instance()) return;
    installedInto = QCoreApplication::instance();
    QCoreApplication::installTranslator(catalog);
}

}  // namespace platform

// An application object made after the catalog was loaded takes it at once.
static void installCatalogIntoNewApplication() {
    platform::installTranslationsIntoApplication();
}
// Qt runs the function from the constructor of QCoreApplication, when instance() is already set.
Q_COREAPP_STARTUP_FUNCTION(installCatalogIntoNewApplication)
