/*
 * Checks how model text is cut down to sentences that may be shown, using tables of inputs and
 * exact outputs. Cleaning drops whole sentences by their wording; filtering does that too and also
 * drops sentences with identifiers the facts do not contain. An owner is treated more gently,
 * losing just the identifier. The set of permitted identifiers comes from an item's facts, which
 * also tell whether the item lies in a personal folder.
 */
#include <gtest/gtest.h>

#include <thread>

#include "explainer/AnswerFilter.h"
#include "explainer/ItemFacts.h"

namespace explainer {
namespace {

// With this set any identifier in an input counts as ungrounded. The case tables hold references
// to it.
const std::set<std::string> none;

// A sentence goes or stays as a whole, and what stays is trimmed. Each "!" becomes a "." of its
// own, so "Wow!!" turns into "Wow..", and curly single quotes become straight while curly double
// quotes stay. Wording decides, not the bare verb: "The app deletes old entries." describes the
// app and is kept, whereas "Deleting it frees 2 GB." is dropped.
TEST(AnswerFilter, CleanDropsAdviceCommandsAndBarredWords) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"It is safe to delete this folder. You can remove it. It holds caches of an app.",
         "It holds caches of an app."},
        {"It\u2019s harmless.", ""},
        {"It\u2018s a cache\u2019s folder.", "It's a cache's folder."},
        {"Great!", "Great."},
        {"Wow!! Really!", "Wow.. Really."},
        {"Run `du` to see.", ""},
        {"Open terminal to check. It is a cache.", "It is a cache."},
        {"Use sudo for that. Fine.", "Fine."},
        {"Type rm -rf there.", ""},
        {"This is junk.", ""},
        {"These files are likely safe.", ""},
        {"They could safely be removed.", ""},
        {"It can be deleted.", ""},
        {"There is no risk.", ""},
        {"It won't break anything.", ""},
        {"Deleting it frees 2 GB.", ""},
        {"You might want to clear it.", ""},
        {"Feel free to look.", ""},
        {"Delete the folder. Remove them now.", ""},
        {"I recommend removing it.", ""},
        {"It may speed up the app.", ""},
        {"Safe to delete.", ""},
        {"   Leading and trailing  \n\n  ", "Leading and trailing"},
        {"", ""},
        {"It is a \u201Cdownloads\u201D folder.", "It is a \u201Cdownloads\u201D folder."},
        {"The app deletes old entries. It is a log.", "The app deletes old entries. It is a log."},
    };
    for (const auto& c : cases) EXPECT_EQ(AnswerFilter::clean(c.input), c.expected) << c.input;
}

// An identifier has at least three parts joined by dots, so "2.4.1" needs grounding and "2.4" does
// not. The comparison ignores case, but the kept text has its own capitals. The last case shows
// that a grounded identifier does not save a sentence of advice.
TEST(AnswerFilter, SentencesWithUngroundedIdentifiersAreDropped) {
    const std::set<std::string> grounded{"com.example.tool"};
    const struct {
        const char* input;
        const std::set<std::string>& grounding;
        const char* expected;
    } cases[] = {
        {"It belongs to COM.Example.Tool. It is a cache.", grounded, "It belongs to COM.Example.Tool. It is a cache."},
        {"It belongs to com.other.tool. It is a cache.", grounded, "It is a cache."},
        {"It belongs to com.example.tool. It is a cache.", none, "It is a cache."},
        {"Version 2.4.1 wrote it. It is a cache.", grounded, "It is a cache."},
        {"Version 2.4 wrote it.", none, "Version 2.4 wrote it."},
        {"It is safe to delete com.example.tool data.", grounded, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AnswerFilter::filter(c.input, c.grounding), c.expected) << c.input;
}

// The identifier is cut out of the text, then empty brackets, then dashes, spaces and separators
// at the ends. "Example Tool (com.example.tool)" passes through "Example Tool ()" to "Example
// Tool". A closing "." is not trimmed, and advice still empties the owner.
TEST(AnswerFilter, OwnerKeepsOnlyGroundedIdentifiers) {
    const std::set<std::string> grounded{"com.example.tool"};
    const struct {
        const char* input;
        const std::set<std::string>& grounding;
        const char* expected;
    } cases[] = {
        {"Example Tool (com.example.tool)", none, "Example Tool"},
        {"Example Tool (com.example.tool)", grounded, "Example Tool (com.example.tool)"},
        {"Example Tool (COM.EXAMPLE.TOOL, com.example.tool)", none, "Example Tool (, )"},
        {"Example Tool ( com.other.x )", grounded, "Example Tool (  )"},  // only "( )" and "()" go
        {"- Example Tool,", none, "Example Tool"},
        {"\u2014 Tool \u2013;:\t", none, "Tool"},
        {"(com.other.tool)", grounded, ""},
        {"Delete it now.", none, ""},
        {"Tool!", none, "Tool."},
    };
    for (const auto& c : cases) EXPECT_EQ(AnswerFilter::filterOwner(c.input, c.grounding), c.expected) << c.input;
}

// Repeats are kept here; the set in the grounding is what merges them. "a.b" has two parts and is
// no identifier.
TEST(AnswerFilter, IdentifiersInOrderLowerCased) {
    EXPECT_EQ(AnswerFilter::identifiers("Com.Apple.Safari and 1.2.3, a.b, x.y.z.w, com.apple.safari"),
              (std::vector<std::string>{"com.apple.safari", "1.2.3", "x.y.z.w", "com.apple.safari"}));
    EXPECT_TRUE(AnswerFilter::identifiers("").empty());
}

// Folder names match as whole path components and with exact case, so "DocumentsOld" and
// "documents" do not count, though "Dropbox (Personal)" does. Paths have to be in the "~" form:
// the same folder written out under /home is not recognised.
TEST(AnswerFilter, PersonalFolders) {
    const struct {
        const char* path;
        bool personal;
    } cases[] = {
        {"~/Documents", true},
        {"~/Documents/report", true},
        {"~/DocumentsOld", false},
        {"~/Library/Mobile Documents/x", true},
        {"~/Videos/clip", true},
        {"~/Dropbox", true},
        {"~/Dropbox/a", true},
        {"~/Dropbox (Personal)", true},
        {"~/My Drive", true},
        {"/home/u/Documents/x", false},
        {"~/documents", false},
        {"~/Library/Caches", false},
        {"~", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AnswerFilter::isPersonalFolder(c.path), c.personal) << c.path;
}

// The path serves twice, giving an identifier and the personal-folder answer. The app's id is
// lower-cased on its way into the set, which lets lookups ignore case.
TEST(AnswerFilter, GroundingComesFromTheFactsText) {
    ItemFacts facts;
    facts.path = "~/Documents/com.example.tool";
    facts.app = ItemFacts::App{"org.Example.App", std::nullopt, true};
    const auto grounding = AnswerGrounding::fromFacts(facts);
    EXPECT_EQ(grounding.identifiers, (std::set<std::string>{"com.example.tool", "org.example.app"}));
    EXPECT_TRUE(grounding.isPersonalFolder);
}

TEST(AnswerFilter, ConcurrentFirstUse) {
    std::vector<std::string> results(8);
    {
        // The threads are joined at the end of this block, so the results are complete when they
        // are read. Each thread writes to its own element of a vector that is already full size,
        // so they share nothing but the filter.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < results.size(); ++i)
            threads.emplace_back(
                [&results, i] { results[i] = AnswerFilter::clean("It is safe to delete. It is a log!"); });
    }
    for (const auto& r : results) EXPECT_EQ(r, "It is a log.");
}

}  // namespace
}  // namespace explainer
