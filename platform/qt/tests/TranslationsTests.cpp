#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/qt/Translations.h"
#include "support/Translation.h"

namespace {

QStringList wanted(const std::map<std::string, std::string>& environment) {
    return platform::wantedLanguages([&](const char* name) {
        const auto found = environment.find(name);
        return found == environment.end() ? QString() : QString::fromStdString(found->second);
    });
}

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
        std::string shown;
        for (const auto& [name, value] : c.environment) shown += name + "=" + value + " ";
        EXPECT_EQ(wanted(c.environment), c.languages) << shown;
    }
}

TEST(Translations, TheFirstLanguageWithACatalogInAnyFolderIsTaken) {
    QTemporaryDir own, shared;
    const std::filesystem::path first = own.path().toStdString(), second = shared.path().toStdString();
    std::ofstream(second / "pardle_de.qm") << "x";
    std::ofstream(first / "pardle_fr.qm") << "x";
    std::filesystem::create_directory(first / "pardle_pt_BR.qm");  // a folder is no catalog
    EXPECT_EQ(platform::catalogFor({"pt_BR", "pt", "de", "fr"}, {first, second}), second / "pardle_de.qm");
    EXPECT_EQ(platform::catalogFor({"fr", "de"}, {first, second}), first / "pardle_fr.qm");
    EXPECT_EQ(platform::catalogFor({"es"}, {first, second}), std::nullopt);
    EXPECT_EQ(platform::catalogFor({}, {first, second}), std::nullopt);
}

// The pseudo-locale's catalog, as the build makes it, read when LANG names it: the texts of the
// program's code and of the rules catalog read from it, through either way of asking.
TEST(Translations, ThePseudoLocalesCatalogLoadsWhenLangNamesIt) {
    ::setenv("LANG", "en_XA.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANGUAGE");
    const auto file = platform::loadTranslations({"/nonexistent", PARDLE_TRANSLATIONS_FOLDER});
    ASSERT_TRUE(file) << "no catalog in " << PARDLE_TRANSLATIONS_FOLDER;
    EXPECT_EQ(file->filename(), "pardle_en_XA.qm");
    EXPECT_TRUE(support::translationsInstalled());
    const std::string title = support::translated("Rules", "Logs and Diagnostic Reports");
    EXPECT_EQ(title.front(), '[') << title;
    EXPECT_EQ(title.back(), ']') << title;
    EXPECT_NE(title.find("Ĺöĝš"), std::string::npos) << title;
    int argc = 1;
    char name[] = "translations_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    EXPECT_EQ(QCoreApplication::translate("Rules", "Logs and Diagnostic Reports").toStdString(), title);
    support::installTranslations({});
}

}  // namespace
