/*
 * Checks the texts, colours and number formats shown to the user. Loops over enumeration values
 * require each text to be present and free of other desktops' terms, while tables pin the exact
 * wording of chosen cases. The fixture sets ICU's default locale before each test, so that the
 * expected strings do not depend on the machine's language.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <limits>
#include <vector>

#include "app/core/Labels.h"

namespace app {
namespace {

class LabelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        // The default locale belongs to the whole process, so it stays en_US after the test as
        // well.
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
};

// No word of another desktop reaches the user.
void expectPlainWords(std::string_view text) {
    // Checked first, because an empty text would pass each of the searches below.
    EXPECT_FALSE(text.empty());
    // The search is case-sensitive and finds parts of words: "Finder" is caught, "finder" is not.
    for (const char* word : {"macOS", "Finder", "this Mac", "System Settings", "Quick Look", "menu bar"}) {
        EXPECT_EQ(text.find(word), std::string_view::npos) << text;
    }
}

TEST_F(LabelsTest, EveryCaseHasPlainWords) {
    // Written out by hand, so a new safety level has to be added here; the cleanup problems and
    // scan reasons further down come from lists kept with their types.
    for (auto safety : {rules::Rule::Safety::safe, rules::Rule::Safety::caveat, rules::Rule::Safety::review,
                        rules::Rule::Safety::managed}) {
        expectPlainWords(safetyTitle(safety));
        expectPlainWords(safetyExplanation(safety));
    }
    for (auto problem : cleanup::allCleanupProblems) {
        expectPlainWords(problemTitle(problem));
        expectPlainWords(problemDetail(problem));
    }
    for (auto outcome : {cleanup::PutBackOutcome::restored, cleanup::PutBackOutcome::goneFromTrash,
                         cleanup::PutBackOutcome::replacedInTrash, cleanup::PutBackOutcome::occupied,
                         cleanup::PutBackOutcome::needsAdministrator, cleanup::PutBackOutcome::failed}) {
        expectPlainWords(putBackTitle(outcome));
    }
    for (auto reason : node_model::ScanIssue::allReasons) {
        // Only granted access is used here; ChosenRows covers titles under denied and unknown
        // access.
        expectPlainWords(scanIssueTitle(FullDiskAccessStatus::granted, reason));
    }
    for (auto status : {NodeStatus::preselected, NodeStatus::neverRemoved, NodeStatus::explainOnly,
                        NodeStatus::insideUserFolder, NodeStatus::needsChoice}) {
        expectPlainWords(nodeStatusText(status));
    }
}

TEST_F(LabelsTest, ChosenRows) {
    using Reason = node_model::ScanIssue::Reason;
    // The permissionDenied rows show that the title depends on access: denied and unknown both
    // point to Full Disk Access, granted does not. The mountPoint row shows a reason whose title
    // does not ask for access even when the status is unknown.
    const std::vector<std::pair<std::string, std::string_view>> rows = {
        {safetyTitle(rules::Rule::Safety::caveat), "Usually safe"},
        {safetyTitle(rules::Rule::Safety::managed), "Managed by the system"},
        {problemTitle(cleanup::CleanupProblem::protected_), "Never removed"},
        {problemDetail(cleanup::CleanupProblem::cancelled), "They stay where they are."},
        {putBackTitle(cleanup::PutBackOutcome::goneFromTrash), "No longer in the Trash"},
        {scanIssueTitle(FullDiskAccessStatus::granted, Reason::permissionDenied), "Permission denied"},
        {scanIssueTitle(FullDiskAccessStatus::denied, Reason::permissionDenied), "Needs Full Disk Access"},
        {scanIssueTitle(FullDiskAccessStatus::unknown, Reason::permissionDenied), "Needs Full Disk Access"},
        {scanIssueTitle(FullDiskAccessStatus::unknown, Reason::mountPoint), "Another volume is mounted here"},
        {nodeStatusText(NodeStatus::needsChoice), "Never pre-selected: it needs your choice."},
        {mapCategoryTitle(MapCategory::everythingElse), "Everything else"},
        {mapCategoryTitle(MapCategory::cloud), "Cloud storage"},
        {mapCategoryTitle(MapCategory::macOS), "System"},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(text, expected);
}

TEST_F(LabelsTest, CategoryColours) {
    EXPECT_EQ(mapCategoryColor(MapCategory::everythingElse, Appearance::dark), (RgbColor{0.42, 0.42, 0.42, 1}));
    EXPECT_EQ(mapCategoryColor(MapCategory::everythingElse, Appearance::light), (RgbColor{0.8, 0.8, 0.8, 1}));
    EXPECT_EQ(mapCategoryColor(MapCategory::developer, Appearance::light),
              systemColor(SystemColor::blue, Appearance::light));
    // The equality above would still hold if systemColor ignored the appearance; this check would
    // then fail.
    EXPECT_NE(mapCategoryColor(MapCategory::developer, Appearance::light),
              mapCategoryColor(MapCategory::developer, Appearance::dark));
}

// Builds a removal from its method, with everything else off by default. The three flags go by
// position, so "true, false, true" means quitApp and contentsOnly without partial.
rules::RuleRemoval removal(rules::RuleRemoval::Method method,
                           std::optional<std::vector<std::string>> argv = std::nullopt,
                           std::optional<std::string> instructions = std::nullopt, bool quitApp = false,
                           bool partial = false, bool contentsOnly = false) {
    rules::RuleRemoval value;
    value.method = method;
    value.argv = std::move(argv);
    value.instructions = std::move(instructions);
    value.quitApp = quitApp;
    value.partial = partial;
    value.contentsOnly = contentsOnly;
    return value;
}

TEST_F(LabelsTest, RemovalSummaries) {
    using Method = rules::RuleRemoval::Method;
    // The rows show how a summary is put together: a sentence for the method, then a note for
    // contentsOnly or partial, then the request to quit, which says "the app" when no name is
    // known. Instructions replace the whole text for manual and none: the Mail row sets quitApp,
    // yet no "Quit Mail first." follows.
    const struct {
        rules::RuleRemoval removal;
        std::optional<std::string> app;
        const char* text;
    } cases[] = {
        {removal(Method::trash), std::nullopt, "Moved to the Trash, where you can restore it."},
        {removal(Method::trash, std::nullopt, std::nullopt, true, false, true), "Xcode",
         "What's inside is moved to the Trash, where you can restore it. The folder stays. Quit Xcode first."},
        {removal(Method::trash, std::nullopt, std::nullopt, true), std::nullopt,
         "Moved to the Trash, where you can restore it. Quit the app first."},
        {removal(Method::command, std::vector<std::string>{"brew", "cleanup", "-s"}), std::nullopt,
         "The tool's own cleanup command (brew cleanup -s), run by the app."},
        {removal(Method::command, std::nullopt, std::nullopt, true, true), "Docker",
         "Docker's own cleanup command (), run by the app. It removes only what nothing uses, so it frees "
         "less than the full size. Quit Docker first."},
        {removal(Method::manual, std::nullopt, std::string("Use its settings."), true), "Mail", "Use its settings."},
        {removal(Method::manual), std::nullopt, "Done in the app that owns it."},
        {removal(Method::manual), "Photos", "Done in Photos."},
        {removal(Method::none), std::nullopt, "Nothing to do: the system or its owner manages it."},
        {removal(Method::none, std::nullopt, std::string("Leave it.")), std::nullopt, "Leave it."},
    };
    for (const auto& c : cases) EXPECT_EQ(removalSummary(c.removal, c.app), c.text);
}

TEST_F(LabelsTest, Formatters) {
    EXPECT_EQ(formatBytes(0), "0 bytes");
    // Sizes above the signed 64-bit maximum are held at it: the unsigned maximum would be about
    // 18.4 EB, but 9.22 EB is shown.
    EXPECT_EQ(formatBytes(std::numeric_limits<std::uint64_t>::max()),
              formatBytes(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    EXPECT_EQ(formatBytes(std::numeric_limits<std::uint64_t>::max()), "9.22 EB");
    // Below 1% one decimal is kept, so 0.005 does not turn into 0% or 1%; larger shares are whole,
    // and 0.256 goes from 25.6 to 26%. Zero is written without a decimal.
    EXPECT_EQ(formatShare(0.005), "0.5%");
    EXPECT_EQ(formatShare(0.01), "1%");
    EXPECT_EQ(formatShare(0), "0%");
    EXPECT_EQ(formatShare(-0.2), "-20%");
    EXPECT_EQ(formatShare(0.256), "26%");
    // No change carries no sign, unlike the gains and losses below.
    EXPECT_EQ(formatByteChange(0), "0 bytes");
    // Units go by 1,000: 1,500 bytes are 1.5 KB, shown without decimals as 2 KB. With units of
    // 1,024 it would be 1.46 and round to 1.
    EXPECT_EQ(formatByteChange(1500), "+2 KB");
    // The sign is the minus character U+2212, whereas formatShare above writes a plain hyphen.
    EXPECT_EQ(formatByteChange(-1500), "\u22122 KB");
    // The lowest 64-bit value has no positive counterpart in its type, so simply negating it would
    // overflow; its size must still come out as 9.22 EB.
    EXPECT_EQ(formatByteChange(std::numeric_limits<std::int64_t>::min()), "\u22129.22 EB");
}

}  // namespace
}  // namespace app
