/*
 * Tests the way from the environment's variables to a list of languages, from that list to a
 * catalog file, and from both to the locale in which figures are written. The tests of single
 * steps hand in a lookup over a map, or plain paths, so the process's own variables play no part
 * in them. The tests that load a catalog set the real variables first, because loading reads them,
 * and then compare the program's own formatting with Qt's or ICU's. Loading changes process-wide
 * state, so what a test changes there matters to the tests after it.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/qt/Translations.h"
#include "support/NumberFormat.h"
#include "support/Translation.h"

namespace {

// A variable that is not in the map gives a null QString, which stands for one that is not set.
QStringList wanted(const std::map<std::string, std::string>& environment) {
    return platform::wantedLanguages([&](const char* name) {
        const auto found = environment.find(name);
        return found == environment.end() ? QString() : QString::fromStdString(found->second);
    });
}

// LC_ALL outranks LC_MESSAGES, which outranks LANG, and each territory form is followed by its
// bare language. With LANG de_DE.UTF-8, the list "pt_BR:fr::de" gives pt_BR and pt, then fr,
// nothing for the empty entry, then de; LANG adds de_DE at the end, and its own de is not listed
// twice.
TEST(Translations, TheLanguagesTheEnvironmentAsksFor) {
    const struct {
        std::map<std::string, std::string> environment;
        QStringList languages;
    } cases[] = {
        {{}, {}},
        {{{"LANG", "C"}}, {}},
        {{{"LANG", "POSIX"}, {"LANGUAGE", "fr"}}, {}},  // as gettext: no list under the C locale
        {{{"LANG", "C.UTF-8"}}, {}},
        {{{"LANG", "de_AT.UTF-8@euro"}}, {"de_AT", "de"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "en_XA.UTF-8"}}, {"en_XA", "en"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "en_XA"}, {"LC_ALL", "fr_FR.UTF-8"}}, {"fr_FR", "fr"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "pt_BR:fr::de"}}, {"pt_BR", "pt", "fr", "de", "de_DE"}},
    };
    for (const auto& c : cases) {
        // Spells out the variables of the case, since the comparison alone would not tell which
        // row failed.
        std::string shown;
        for (const auto& [name, value] : c.environment) shown += name + "=" + value + " ";
        EXPECT_EQ(wanted(c.environment), c.languages) << shown;
    }
}

// The order of languages outranks the order of folders. The catalogs hold a single letter, so the
// choice rests on the file's name and kind, not on its content.
TEST(Translations, TheFirstLanguageWithACatalogInAnyFolderIsTaken) {
    QTemporaryDir own, shared;
    const std::filesystem::path first = own.path().toStdString(), second = shared.path().toStdString();
    std::ofstream(second / "pardle_de.qm") << "x";
    std::ofstream(first / "pardle_fr.qm") << "x";
    std::filesystem::create_directory(first / "pardle_pt_BR.qm");  // a folder is no catalog
    // pt_BR matches only the folder and pt matches nothing, so de is taken from the second folder
    // although the first one has fr, which is wanted less.
    EXPECT_EQ(platform::catalogFor({"pt_BR", "pt", "de", "fr"}, {first, second}), second / "pardle_de.qm");
    EXPECT_EQ(platform::catalogFor({"fr", "de"}, {first, second}), first / "pardle_fr.qm");
    EXPECT_EQ(platform::catalogFor({"es"}, {first, second}), std::nullopt);
    EXPECT_EQ(platform::catalogFor({}, {first, second}), std::nullopt);
}

// The catalog decides the language, and the environment may only add a region to it: pardle_de
// under de_AT gives de_AT, while pardle_de_CH names its own region and stays de_CH. Without a
// catalog the language is English, so en_GB keeps its region but de_DE falls back to plain en.
TEST(Translations, FiguresAreWrittenInTheLocaleOfTheCatalog) {
    const struct {
        std::map<std::string, std::string> environment;
        std::optional<std::filesystem::path> catalog;
        const char* locale;
    } cases[] = {
        // No catalog: the texts are English, and so are their figures.
        {{{"LANG", "de_DE.UTF-8"}}, std::nullopt, "en"},
        {{{"LANG", "en_GB.UTF-8"}}, std::nullopt, "en_GB"},
        {{{"LANG", "C.UTF-8"}}, std::nullopt, "en"},
        {{}, std::nullopt, "en"},
        // A catalog of the environment's language keeps the environment's region.
        {{{"LANG", "de_AT.UTF-8@euro"}}, "/t/pardle_de.qm", "de_AT"},
        {{{"LANG", "de_AT.UTF-8"}}, "/t/pardle_de_AT.qm", "de_AT"},
        {{{"LANG", "de_AT.UTF-8"}}, "/t/pardle_de_CH.qm", "de_CH"},
        {{{"LANG", "en_XA.UTF-8"}}, "/t/pardle_en_XA.qm", "en_XA"},
        // Another language's catalog, chosen from LANGUAGE: its language throughout.
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr"}}, "/t/pardle_fr.qm", "fr"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_CA.UTF-8"}}, "/t/pardle_fr.qm", "fr_CA"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& [name, value] : c.environment) shown += name + "=" + value + " ";
        const auto locale = platform::textLocaleFor(c.catalog, [&](const char* name) {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? QString() : QString::fromStdString(found->second);
        });
        EXPECT_EQ(locale.toStdString(), c.locale) << shown << (c.catalog ? c.catalog->string() : "");
    }
}

/// A German environment with no German catalog: every word is English, and every figure with it,
/// through ICU's formatters and QLocale's alike.
TEST(Translations, WithoutACatalogOfTheLanguageFiguresAreEnglishToo) {
    ::setenv("LANG", "de_DE.UTF-8", 1);
    // These would outrank or extend LANG, so a value left by the shell that runs the tests would
    // change the result.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) ::unsetenv(name);
    const std::string kept = support::textLocale();
    const QLocale keptQt;
    // Even a load that finds no catalog has to set the locale, and the checks below depend on
    // that.
    EXPECT_FALSE(platform::loadTranslations({PARDLE_TRANSLATIONS_FOLDER}));
    EXPECT_EQ(support::textLocale(), "en");
    // The count both picks the plural form and replaces the #: 1925 takes "other" and is written
    // "1,925", where German would write "1.925".
    EXPECT_EQ(support::trFormat("Inspector",
                                "{0} of this is explained by {1, plural, one {# rule item} other {# rule items}}.")(
                  "2 GB", 1925),
              "2 GB of this is explained by 1,925 rule items.");
    EXPECT_EQ(support::formatCount(1925), "1,925");
    // Qt keeps a default locale apart from ICU's; left German, it would give "1.925,5".
    EXPECT_EQ(QLocale().toString(1925.5, 'f', 1).toStdString(), "1,925.5");
    UErrorCode status = U_ZERO_ERROR;
    // With no number format given, ICU makes one for the locale it is passed, here its
    // process-wide default, so this shows that the default was changed too. The negative offset
    // below asks for the past.
    icu::RelativeDateTimeFormatter relative(icu::Locale::getDefault(), nullptr, UDAT_STYLE_LONG,
                                            UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString ago;
    relative.format(-2, UDAT_REL_UNIT_MINUTE, ago, status);
    std::string text;
    ago.toUTF8String(text);
    EXPECT_EQ(text, "2 minutes ago");
    // The pseudo-locale's catalog from LANGUAGE, under the same German LANG: its locale, not German.
    ::setenv("LANGUAGE", "en_XA", 1);
    ASSERT_TRUE(platform::loadTranslations({PARDLE_TRANSLATIONS_FOLDER}));
    EXPECT_EQ(support::textLocale(), "en_XA");
    EXPECT_EQ(support::formatCount(1925), "1,925");
    EXPECT_EQ(QLocale().toString(1925).toStdString(), "1,925");
    support::installTranslations({});
    ::unsetenv("LANGUAGE");
    // Both locales are process-wide, so the values kept at the start go back for the tests that
    // follow.
    support::setTextLocale(kept);
    QLocale::setDefault(keptQt);
}

// The pseudo-locale's catalog, as the build makes it, read when LANG names it: the texts of the
// program's code and of the rules catalog read from it, through either way of asking.
TEST(Translations, ThePseudoLocalesCatalogLoadsWhenLangNamesIt) {
    ::setenv("LANG", "en_XA.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANGUAGE");
    // The folder that does not exist comes first, to show that the search passes over it and goes
    // on to the next.
    const auto file = platform::loadTranslations({"/nonexistent", PARDLE_TRANSLATIONS_FOLDER});
    ASSERT_TRUE(file) << "no catalog in " << PARDLE_TRANSLATIONS_FOLDER;
    EXPECT_EQ(file->filename(), "pardle_en_XA.qm");
    EXPECT_TRUE(support::translationsInstalled());
    const std::string title = support::translated("Rules", "Logs and Diagnostic Reports");
    // The pseudo-locale wraps its texts in brackets and accents the letters, so these checks tell
    // a translated text from the English source without spelling it out in full.
    EXPECT_EQ(title.front(), '[') << title;
    EXPECT_EQ(title.back(), ']') << title;
    EXPECT_NE(title.find("Ĺöĝš"), std::string::npos) << title;
    // QCoreApplication refers to argc and argv for as long as it lives, so they are declared
    // before it and destroyed after it.
    int argc = 1;
    char name[] = "translations_tests";
    char* argv[] = {name, nullptr};
    // Made only after the catalog was loaded, so the next check also covers texts asked of Qt when
    // loading came before the application object.
    QCoreApplication application(argc, argv);
    EXPECT_EQ(QCoreApplication::translate("Rules", "Logs and Diagnostic Reports").toStdString(), title);
    support::installTranslations({});
}

}  // namespace
