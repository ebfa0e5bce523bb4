// The shared words read the installed catalog: each text by its own context and English literal,
// the rules catalog's texts in "Rules", and the texts made of several (a summary of sentences, a
// message with a name) as the translated patterns filled in, not English pasted around them.
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <string>
#include <vector>

#include "app/core/CleanupWording.h"
#include "app/core/Labels.h"
#include "app/core/LaunchArguments.h"
#include "app/core/MapColors.h"
#include "app/core/SidebarItem.h"
#include "support/Translation.h"

namespace app {
namespace {

class TranslatedWords : public ::testing::Test {
protected:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        // Every text in brackets after its context: what was translated, and from which context,
        // shows in the result. The brackets keep a pattern a pattern.
        support::installTranslations([](const char* context, const char* english) -> std::optional<std::string> {
            return "[" + std::string(context) + ": " + english + "]";
        });
    }
    void TearDown() override { support::installTranslations({}); }
};

rules::RuleRemoval removalBy(rules::RuleRemoval::Method method, std::optional<std::string> instructions = std::nullopt,
                             bool quitApp = false) {
    rules::RuleRemoval value;
    value.method = method;
    value.instructions = std::move(instructions);
    value.quitApp = quitApp;
    return value;
}

TEST_F(TranslatedWords, EveryWordComesFromTheCatalog) {
    using Method = rules::RuleRemoval::Method;
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {safetyTitle(rules::Rule::Safety::caveat), "[Core: Usually safe]"},
        {problemTitle(cleanup::CleanupProblem::locked), "[Core: Locked]"},
        {scanIssueTitle(FullDiskAccessStatus::denied, node_model::ScanIssue::Reason::permissionDenied),
         "[Core: Needs Full Disk Access]"},
        {title(SidebarItem::docker), "[Core: Docker & VMs]"},
        {title(MapColoring::growth), "[Core: Growth]"},
        {*growthTitle(4), "[Core: Shrank]"},
        {leftoverKindName(app_evidence::LeftoverKind::launchAgent), "[Core: Autostart entry]"},
        {leftoverTitle("~/.config/systemd/user/editor.service"), "[Core: User service]"},
        {leftoverTitle("/opt/Editor.app"), "[Core: App]"},
        // A rule's own instructions are the rules catalog's text.
        {removalSummary(removalBy(Method::manual, std::string("Use its settings.")), "Mail"),
         "[Rules: Use its settings.]"},
        {removalSummary(removalBy(Method::manual), "Photos"), "[Core: Done in Photos.]"},
        // Two sentences, each translated whole, joined by the catalog's pattern.
        {removalSummary(removalBy(Method::trash, std::nullopt, true), "Xcode"),
         "[Core: [Core: Moved to the Trash, where you can restore it.] [Core: Quit Xcode first.]]"},
        {LaunchArguments::read({"Pardle", "--nonsense"}, "org.example.Pardle", "/").problem,
         "[Core: unknown option '--nonsense']"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
    for (const auto& entry : legendEntries(MapColoring::safety)) EXPECT_TRUE(entry.title.starts_with("[Core: "));

    const std::string help = LaunchArguments::helpText("org.example.Pardle");
    EXPECT_TRUE(help.starts_with("[Core: Usage: Pardle [OPTION]... [FOLDER | ADDRESS]...\n")) << help;
    EXPECT_NE(help.find("\n  org.example.Pardle://what-changed "), std::string::npos) << help;
    EXPECT_NE(help.find("If Pardle is already running"), std::string::npos) << help;
}

}  // namespace
}  // namespace app
