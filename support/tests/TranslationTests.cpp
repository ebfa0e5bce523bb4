/*
 * Tests translated texts and message patterns from the catalog lookup to the formatted string. A
 * table catalog is installed as a lookup function; trText and trFormat then take a context and an
 * English text, and give the English back when the lookup has no answer. The catalog and the ICU
 * default locale are shared by the whole process, so the fixture sets the locale before each test
 * and undoes both afterwards.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <atomic>
#include <map>
#include <thread>

#include "support/Translation.h"

namespace {

using support::trFormat;
using support::trText;

// A catalog in a table, counting how often it is asked.
struct TableCatalog {
    std::map<std::string, std::string> texts;
    // Shared, so that the lookup's copy and this table count into the same number; atomic, as
    // several threads may ask at once.
    std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);

    support::TranslationLookup lookup() const {
        // The lookup owns a copy of the texts: it may outlive the table, but entries added after
        // this call don't reach it.
        return [texts = texts, asked = asked](const char* context, const char* english) -> std::optional<std::string> {
            ++*asked;
            auto found = texts.find(std::string(context) + "|" + english);
            if (found == texts.end()) return std::nullopt;
            return found->second;
        };
    }
};

class Translation : public ::testing::Test {
protected:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        saved_ = icu::Locale::getDefault();
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override {
        // An empty lookup takes the catalog out again; the test that expects none installed relies
        // on this when it runs after another.
        support::installTranslations({});
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }
    static void useLocale(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }

private:
    icu::Locale saved_;
};

TEST_F(Translation, WithoutACatalogEveryTextIsItsEnglishLiteral) {
    EXPECT_FALSE(support::translationsInstalled());
    EXPECT_EQ(trText("Cleanup", "Moved to the Trash"), "Moved to the Trash");
    const auto items = trFormat("Cleanup", "{0, plural, one {# item} other {# items}} isn't there");
    const struct {
        std::int64_t count;
        const char* text;
    } cases[] = {{0, "0 items isn't there"}, {1, "1 item isn't there"}, {1200, "1,200 items isn't there"}};
    for (const auto& c : cases) EXPECT_EQ(items(c.count), c.text) << c.count;
    EXPECT_EQ(trFormat("Cleanup", "Put back {0} of {1} from “{2}”")(3, 4, std::string("Cache")),
              "Put back 3 of 4 from “Cache”");
    // Two apostrophes print as one, and the quoted {0} stays literal, so the argument x doesn't
    // appear.
    EXPECT_EQ(trFormat("Cleanup", "It''s '{0}'")("x"), "It's {0}") << "an apostrophe before a brace quotes";
}

TEST_F(Translation, TheCatalogGivesEachTextOnceAndEachPluralFormOfItsLanguage) {
    TableCatalog polish;
    polish.texts["Cleanup|Moved to the Trash"] = "Przeniesiono do kosza";
    polish.texts["Cleanup|{0, plural, one {# item} other {# items}}"] =
        "{0, plural, one {# plik} few {# pliki} many {# plików} other {# pliku}}";
    support::installTranslations(polish.lookup());
    useLocale("pl_PL");
    EXPECT_TRUE(support::translationsInstalled());
    EXPECT_EQ(trText("Cleanup", "Moved to the Trash"), "Przeniesiono do kosza");
    EXPECT_EQ(trText("Cleanup", "Moved to the Trash"), "Przeniesiono do kosza");
    EXPECT_EQ(trText("Map", "Moved to the Trash"), "Moved to the Trash") << "another context is another text";
    // Two questions for three calls: the repeated Cleanup text is asked for once, the Map text
    // once.
    EXPECT_EQ(*polish.asked, 2);
    const auto files = trFormat("Cleanup", "{0, plural, one {# item} other {# items}}");
    // Polish takes "one" for 1, "few" for 3, "many" for 5 and "other" for the fraction 1.5, which
    // is also written with a decimal comma.
    EXPECT_EQ(files(1), "1 plik");
    EXPECT_EQ(files(3), "3 pliki");
    EXPECT_EQ(files(5), "5 plików");
    EXPECT_EQ(files(1.5), "1,5 pliku");
    EXPECT_EQ(support::translated("Cleanup", std::string("Moved to the Trash")), "Przeniesiono do kosza");
}

TEST_F(Translation, ATranslatedPatternThatDoesNotReadFallsBackToTheEnglishOne) {
    TableCatalog broken;
    broken.texts["Cleanup|{0} of {1}"] = "{0 z {1}";
    // Here the English pattern is unreadable as well, so there is nothing to fall back to and the
    // translated text appears raw.
    broken.texts["Cleanup|{0} of {1"] = "{0} z {1";
    support::installTranslations(broken.lookup());
    EXPECT_EQ(trFormat("Cleanup", "{0} of {1}")(1, 2), "1 of 2");
    EXPECT_EQ(trFormat("Cleanup", "{0} of {1")(1, 2), "{0} z {1") << "shown as it is, never lost";
}

TEST_F(Translation, TextsAreMadeFromManyThreadsWhileTheCatalogIsInstalled) {
    TableCatalog catalog;
    catalog.texts["Map|Zoom In"] = "Powiększ";
    std::vector<std::jthread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const std::string text = trText("Map", "Zoom In");
                // Either text is right while the installation races with this loop; anything else
                // would be a damaged result.
                if (text != "Zoom In" && text != "Powiększ") ++wrong;
                if (trFormat("Map", "{0, plural, one {# item} other {# items}}")(2) != "2 items") ++wrong;
            }
        });
    support::installTranslations(catalog.lookup());
    // Destroying a jthread joins it, so the count of wrong texts is final before it is read.
    threads.clear();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(trText("Map", "Zoom In"), "Powiększ");
}

}  // namespace
