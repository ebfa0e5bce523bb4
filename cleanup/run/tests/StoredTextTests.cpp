/*
 * Checks how shownText turns a stored text into the one shown: the first line is replaced if the
 * installed catalog knows it, and what follows stays as it was written. The fixture installs a
 * small catalog before each test and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cleanup/run/CleanupRunner.h"
#include "cleanup/run/ToolCommand.h"
#include "cleanup/values/StoredText.h"
#include "support/Translation.h"

namespace cleanup {
namespace {

// A catalog that knows the engine's stored texts in another language.
class StoredText : public ::testing::Test {
protected:
    void SetUp() override {
        support::installTranslations([](const char* context, const char* english) -> std::optional<std::string> {
            static const std::map<std::string, std::string> texts = {
                {CleanupRunner::authorisationRefused, "Die Autorisierung wurde abgelehnt."},
                {CleanupRunner::administratorRightsNeeded, "Es braucht Administratorrechte."},
                {CleanupRunner::logNotWrittenDetail, "Das Protokoll konnte nicht geschrieben werden."},
            };
            // No value means no translation, so a lookup under another context leaves the text as
            // it is.
            if (std::string(context) != "CleanupEngine") return std::nullopt;
            auto found = texts.find(english);
            // A tool's own output ends here: it is not among the three texts and is shown
            // unchanged.
            if (found == texts.end()) return std::nullopt;
            return found->second;
        });
    }
    // The catalog is global, so without this later tests in the same program would get German
    // texts.
    void TearDown() override { support::installTranslations({}); }
};

TEST_F(StoredText, TheEnginesFirstLineIsTranslatedAndWhatAToolWroteStays) {
    const std::string refused = CleanupRunner::authorisationRefused;
    const struct {
        std::string stored;
        std::string shown;
    } cases[] = {
        {CleanupRunner::administratorRightsNeeded, "Es braucht Administratorrechte."},
        {CleanupRunner::logNotWrittenDetail, "Das Protokoll konnte nicht geschrieben werden."},
        // The launcher's answer, then the tool's own output.
        {refused + "\nError executing command as another user: Request dismissed",
         "Die Autorisierung wurde abgelehnt.\nError executing command as another user: Request dismissed"},
        {refused + "\n\nline after an empty one", "Die Autorisierung wurde abgelehnt.\n\nline after an empty one"},
        // Only a tool's output, or the engine's text after it: nothing of it is the engine's first line.
        {"Total reclaimed space: 2.2GB", "Total reclaimed space: 2.2GB"},
        {"done\n" + refused, "done\n" + refused},
        {"\n" + refused, "\n" + refused},
        {"", ""},
    };
    // The cases have no names, so a failure prints the stored text to tell which one it was.
    for (const auto& c : cases) EXPECT_EQ(shownText(c.stored), c.shown) << c.stored;
}

TEST_F(StoredText, WithoutACatalogTheStoredTextIsShownAsItIs) {
    // SetUp has already installed the catalog, so it has to be taken out again first.
    support::installTranslations({});
    const std::string stored = std::string(CleanupRunner::authorisationRefused) + "\nRequest dismissed";
    EXPECT_EQ(shownText(stored), stored);
}

}  // namespace
}  // namespace cleanup
