// The Best guess section as values: availability by state, the texts of folders and files, the
// button while another item is written, the owner rows, the footer with its note on a change of
// size and its help, the announcement's edge, and a section whose document was replaced.

#include <gtest/gtest.h>

#include <QLocale>

#include "app/core/ScanDocument.h"
#include "app/inspector/BestGuessPresenter.h"
#include "app/testing/TestKit.h"
#include "rules/tests/TestSupport.h"

namespace app {
namespace {

using A = ExplainingState::Availability;
using explainer::ExplainerFailure;
using explainer::Explanation;
using rules::testing::file;

const std::string folderIntro =
    "The local model can guess what this folder is from its name, the names of what's inside and its dates. "
    "Nothing leaves this computer.";
const std::string fileIntro =
    "The local model can guess what this file is from its name, type and dates. Nothing leaves this computer.";
const std::string ask = "Ask the local model on this computer what this probably is";
const std::string other = "The local model is writing about another item";
const std::string footer = "footer: Written on this computer by the local model. It can be wrong.";

struct Rig {
    ScanDocument document =
        testing::documentOf("/Users/bob", {file("notes.txt", 1000), file("Projects/a", 10)}, {}, {.revision = 7});
    BestGuessPlace notes{testing::nodeAt(document, "/Users/bob/notes.txt"), false, "~/notes.txt", 7};
    BestGuessPlace projects{testing::nodeAt(document, "/Users/bob/Projects"), true, "~/Projects", 7};
};

Explanation written(std::uint64_t bytes = 0) {
    Explanation e;
    e.summary = "Notes kept by hand.";
    e.kind = Explanation::Kind::documents;
    e.recreation = Explanation::Recreation::unlikely;
    e.bytes = bytes;
    return e;
}

TEST(BestGuessPresenter, AvailabilityByState) {
    const Rig rig;
    Explanation owned = written();
    owned.owner = "Editor";
    owned.details = "Plain text.";
    const ExplanationWriting empty;
    const ExplanationWriting partial{
        explainer::ExplanationDraft{"Notes", std::nullopt, std::nullopt, std::nullopt, {}}};
    const ExplanationWriting blank{explainer::ExplanationDraft{"", std::nullopt, std::nullopt, std::nullopt, {}}};
    struct Case {
        A availability;
        std::optional<ExplanationState> state;
        std::optional<std::string> writingAbout;
        bool folder;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // Absent whatever is held while the model cannot be used.
        {A::deviceNotEligible, std::nullopt, std::nullopt, false, {}},
        {A::unavailable, std::nullopt, std::nullopt, true, {}},
        {A::deviceNotEligible, ExplanationState(written()), std::nullopt, false, {}},
        {A::unavailable, ExplanationState(written()), std::nullopt, false, {}},
        // Not asked yet: by availability; folders and files are told apart.
        {A::appleIntelligenceOff,
         std::nullopt,
         std::nullopt,
         false,
         {"Turn on the local model in Settings to get a guess at what this is, written on this computer."}},
        {A::modelNotReady,
         std::nullopt,
         std::nullopt,
         true,
         {"The local model is still getting ready on this computer. Try again in a while."}},
        {A::available, std::nullopt, std::nullopt, true, {folderIntro, "<Explain> ? " + ask}},
        {A::available, std::nullopt, std::nullopt, false, {fileIntro, "<Explain> ? " + ask}},
        {A::available, std::nullopt, std::string("~/other"), false, {fileIntro, "<Explain> disabled ? " + other}},
        // A state once held shows whatever the availability is (as long as the section shows).
        {A::appleIntelligenceOff,
         ExplanationState(written()),
         std::nullopt,
         false,
         {"Notes kept by hand. (medium)", "Looks like: Documents", "<Explain Again> ? " + ask, footer}},
        // Writing: the progress row, and the partial summary once it has one.
        {A::available, ExplanationState(empty), std::string("~/notes.txt"), false, {"Writing…"}},
        {A::available, ExplanationState(blank), std::string("~/notes.txt"), false, {"Writing…"}},
        {A::available, ExplanationState(partial), std::string("~/notes.txt"), false, {"Writing…", "Notes (medium)"}},
        // Written with an owner: its rows and the recreation; details only when not empty.
        {A::available,
         ExplanationState(owned),
         std::string("~/other"),
         false,
         {"Notes kept by hand. (medium)", "Plain text. (secondary)", "Looks like: Documents",
          "Probably made by: Editor", "Made again by its app: Probably not", "<Explain Again> disabled ? " + other,
          footer}},
        // Failed: the sentence and Try Again.
        {A::available,
         ExplanationState(ExplainerFailure::unavailable(A::available)),
         std::nullopt,
         false,
         {"The local model isn't available on this computer.", "<Try Again> ? " + ask}},
        {A::modelNotReady,
         ExplanationState(ExplainerFailure::unavailable(A::modelNotReady)),
         std::string("~/other"),
         false,
         {"The local model is still getting ready on this computer. Try again in a while.",
          "<Try Again> disabled ? " + other}},
    };
    for (const auto& c : cases) {
        ExplainingState state;
        state.availability = c.availability;
        state.explainingPath = c.writingAbout;
        const auto& place = c.folder ? rig.projects : rig.notes;
        if (c.state) state.explanations.emplace(place.path, *c.state);
        const auto view = bestGuessView(state, place, &rig.document);
        EXPECT_EQ(view.lines(), c.expected) << static_cast<int>(c.availability) << " " << c.expected.size();
        EXPECT_EQ(view.visible, !c.expected.empty());
        // Another path's state is not this section's.
        if (c.state) {
            ExplainingState elsewhere = state;
            elsewhere.explanations.clear();
            elsewhere.explanations.emplace("~/elsewhere", *c.state);
            EXPECT_NE(bestGuessView(elsewhere, place, &rig.document).content, BestGuessView::Content::written);
        }
    }
}

TEST(BestGuessPresenter, WithoutADocumentTheButtonsWaitAndNoNoteShows) {
    const Rig rig;
    ExplainingState state;
    state.availability = A::available;
    auto view = bestGuessView(state, rig.notes, nullptr);
    ASSERT_TRUE(view.button);
    EXPECT_EQ(view.button->title, "Explain");
    EXPECT_FALSE(view.button->enabled);
    EXPECT_EQ(view.button->help, ask);
    state.explanations.emplace(rig.notes.path, written(100000));
    view = bestGuessView(state, rig.notes, nullptr);
    EXPECT_FALSE(view.button->enabled);
    EXPECT_EQ(view.footer.size(), 1U);
}

TEST(BestGuessPresenter, GreatChangeOfSizeAndAReplacedDocument) {
    const Rig rig;
    const auto now = bestGuessSizeNow(&rig.document, rig.notes);
    ASSERT_TRUE(now);
    ASSERT_GT(*now, 0U);
    // Recorded 1000 bytes: exactly 1.5 times or half is no change.
    for (auto [current, changed] : std::vector<std::pair<std::uint64_t, bool>>{
             {1500, false}, {500, false}, {1000, false}, {1501, true}, {499, true}, {0, true}})
        EXPECT_EQ(hasChangedGreatly(1000, current), changed) << current;
    EXPECT_FALSE(hasChangedGreatly(0, 5000));
    EXPECT_FALSE(hasChangedGreatly(0, 0));
    EXPECT_FALSE(hasChangedGreatly(1000, std::nullopt));

    ExplainingState state;
    state.availability = A::available;
    const std::string change = "footer: This item has changed a lot since then.";
    auto lastLine = [&](std::uint64_t recorded, const ScanDocument* document, const BestGuessPlace& place) {
        state.explanations[place.path] = written(recorded);
        return bestGuessView(state, place, document).lines().back();
    };
    EXPECT_EQ(lastLine(*now, &rig.document, rig.notes), footer);
    EXPECT_EQ(lastLine(*now * 3, &rig.document, rig.notes), change);  // shrunk below half
    EXPECT_EQ(lastLine(0, &rig.document, rig.notes), footer);         // nothing recorded

    // The document was replaced: the section's node may now be another item or none, so nothing
    // is read and no note is shown.
    ScanDocument replaced = rig.document;
    replaced.revision = 8;
    EXPECT_EQ(bestGuessSizeNow(&replaced, rig.notes), std::nullopt);
    EXPECT_EQ(lastLine(*now * 3, &replaced, rig.notes), footer);
    BestGuessPlace beyond = rig.notes;
    beyond.node = NodeID(static_cast<std::uint32_t>(rig.document.scan.tree.count() + 5));
    EXPECT_EQ(bestGuessSizeNow(&rig.document, beyond), std::nullopt);
    EXPECT_EQ(lastLine(*now * 3, &rig.document, beyond), footer);
}

TEST(BestGuessPresenter, FooterHelpLabelsAndAnnouncement) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const Rig rig;
    ExplainingState state;
    state.availability = A::available;
    Explanation e = written();
    // Noon UTC on 17 December 2026: the same day in every time zone from UTC-11 to UTC+11.
    e.written = support::Date::fromUnix(1797508800.0);
    state.explanations.emplace(rig.notes.path, e);
    const auto view = bestGuessView(state, rig.notes, &rig.document);
    EXPECT_TRUE(view.footerHelp.starts_with("Written December 17, 2026, ")) << view.footerHelp;
    EXPECT_TRUE(view.footerHelp.ends_with(" PM") || view.footerHelp.ends_with(" AM")) << view.footerHelp;
    QLocale::setDefault(QLocale::c());

    EXPECT_EQ(explanationKindLabel(Explanation::Kind::developerFiles), "Developer files");
    EXPECT_EQ(explanationKindLabel(Explanation::Kind::virtualMachine), "Virtual machine");
    EXPECT_EQ(explanationKindLabel(Explanation::Kind::unknown), "Can't tell");
    EXPECT_EQ(recreationLabel(Explanation::Recreation::likely), "Probably");
    EXPECT_EQ(recreationLabel(Explanation::Recreation::unlikely), "Probably not");
    EXPECT_EQ(recreationLabel(Explanation::Recreation::unclear), "Can't tell");

    // Announced only on a change to written seen by the section: never for its first value.
    struct Case {
        std::vector<bool> values;
        std::vector<bool> announced;
    };
    for (const auto& c : std::vector<Case>{{{true, true}, {false, false}},
                                           {{false, true, true}, {false, true, false}},
                                           {{false, false, true, false, true}, {false, false, true, false, true}},
                                           {{true, false}, {false, false}}}) {
        BestGuessAnnouncement announcement;
        std::vector<bool> out;
        for (bool value : c.values) out.push_back(announcement.update(value));
        EXPECT_EQ(out, c.announced);
    }
}

}  // namespace
}  // namespace app
