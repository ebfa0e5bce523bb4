/*
 * Exercises name search over small scanned trees built in memory, from the raw query to the ranked
 * result list. A query is trimmed, then matched against node names and the titles of rules whose
 * items sit on nodes; ASCII queries take a plain test and others a localized one. Hits are ranked
 * by size in the chosen mode, with ties going to the lower node, and cut to the limit. Several
 * tests choose entry counts around twice the limit or above 65,536 because the search changes its
 * behaviour there.
 */
#include <gtest/gtest.h>

#include "app/core/NameSearch.h"
#include "app/testing/TestKit.h"
#include "rules/tests/TestSupport.h"

namespace app {
namespace {

using rules::Rule;
using rules::testing::Entry;
using rules::testing::file;
using rules::testing::makeRule;
using testing::documentOf;

// The title is set separately from the id so that a test can search for a word that occurs in the
// title alone.
Rule titled(std::string id, std::string title, std::vector<std::string> paths) {
    auto rule = makeRule(std::move(id), std::move(paths));
    rule.title = std::move(title);
    return rule;
}

// The order of the results is kept, so comparing with an expected list checks the ranking as well
// as which names were found.
std::vector<std::string> namesOf(const std::vector<SearchResult>& results) {
    std::vector<std::string> names;
    for (const auto& r : results) names.push_back(r.name);
    return names;
}

TEST(NameSearch, MatchesNamesByQuery) {
    // Sizes fall from entry to entry, so each expected list below is simply the matching files in
    // this order.
    const auto document = documentOf("/Users/bob", {
                                                       file("Docs/Report.PDF", 30),
                                                       file("Docs/report-old.pdf", 20),
                                                       file("Docs/café.txt", 10),
                                                       file("Docs/cafe.txt", 5),
                                                       file("Docs/CAFÉ menu", 4),
                                                       file("Docs/Ärger", 3),
                                                       file("Docs/superreporter", 2),
                                                   });
    struct Case {
        std::string query;
        std::vector<std::string> names;
    };
    // Surrounding white space is dropped before matching, and a query of nothing but white space
    // finds nothing rather than everything. "docs" finds the folder alone: the files inside do not
    // match through their path.
    const std::vector<Case> cases = {
        {"report", {"Report.PDF", "report-old.pdf", "superreporter"}},
        {"REPORT", {"Report.PDF", "report-old.pdf", "superreporter"}},
        {"  report \n", {"Report.PDF", "report-old.pdf", "superreporter"}},
        {"pdf", {"Report.PDF", "report-old.pdf"}},
        // The plain test folds ASCII letters only: an ASCII query misses accented spellings.
        {"cafe", {"cafe.txt"}},
        // An accented query goes through the localized test: case and accents do not matter.
        {"café", {"café.txt", "cafe.txt", "CAFÉ menu"}},
        {"CAFÉ", {"café.txt", "cafe.txt", "CAFÉ menu"}},
        {"ärg", {"Ärger"}},
        {"docs", {"Docs"}},
        {"zzz", {}},
        {" \t\n ", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesOf(document.searchNames(c.query, SizeMode::allocated, 500)), c.names) << c.query;
    EXPECT_TRUE(document.searchNames("report", SizeMode::allocated, 0).empty());
    // The limit is signed. A negative one must give an empty list; converted to an unsigned count
    // it would turn into a huge limit.
    EXPECT_TRUE(document.searchNames("report", SizeMode::allocated, -3).empty());
}

TEST(NameSearch, ResultsCarryNameFolderAndSize) {
    const auto document = documentOf("/Users/bob", {file("Library/Caches/blob.bin", 42)});
    const auto results = document.searchNames("blob", SizeMode::allocated, 10);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].name, "blob.bin");
    // The folder is the parent's path with the home folder shortened to a tilde, and it leaves out
    // the item's own name.
    EXPECT_EQ(results[0].folder, "~/Library/Caches");
    EXPECT_EQ(results[0].size, 42u);
    EXPECT_EQ(results[0].node, *document.scan.tree.nodeAtPath("/Users/bob/Library/Caches/blob.bin"));
}

TEST(NameSearch, RuleTitlesFindItemsOnceAndTheRoot) {
    // A node that matches by name and by its rule's title is listed once.
    const auto document =
        documentOf("/Users/bob", {file("Library/Caches/Browser Cache/x", 50), file("Library/Logs/app.log", 7)},
                   {titled("caches", "Browser Cache", {"~/Library/Caches/Browser Cache"}),
                    titled("logs", "Old Diagnostic Logs", {"~/Library/Logs"})});
    // Both folders hold 50 in total, so the tie is settled by node and the parent comes first.
    // "Browser Cache" matches by name and by rule title yet takes one place.
    EXPECT_EQ(namesOf(document.searchNames("cache", SizeMode::allocated, 500)),
              (std::vector<std::string>{"Caches", "Browser Cache"}));
    // A title match yields the node the rule's item sits on and nothing below it, so app.log is
    // not listed.
    EXPECT_EQ(namesOf(document.searchNames("diagnostic", SizeMode::allocated, 500)),
              (std::vector<std::string>{"Logs"}));

    // The root is never found by name, but a rule item at the root is found by its title; its
    // folder is the root's own path.
    const auto rootItem = documentOf("/Users/bob/Library/Caches", {file("a/b", 3)},
                                     {titled("caches", "Cache Folders", {"~/Library/Caches"})});
    // Without an item at the root the title search below would find nothing for an unrelated
    // reason, so this precondition is checked first.
    ASSERT_FALSE(rootItem.analysis.items().empty());
    // The word occurs in the root's path but not in the title "Cache Folders", so neither way of
    // matching may find it.
    EXPECT_TRUE(rootItem.searchNames("caches", SizeMode::allocated, 500).empty());
    const auto results = rootItem.searchNames("folders", SizeMode::allocated, 500);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].node, NodeID::root);
    EXPECT_EQ(results[0].folder, "~/Library/Caches");
    EXPECT_EQ(results[0].size, 3u);
}

TEST(NameSearch, OneNodeTableAndNonUTF8Names) {
    // With no entries the tree has just its root, which is not found by name.
    const auto single = documentOf("/Users/bob", {});
    EXPECT_TRUE(single.searchNames("bob", SizeMode::allocated, 500).empty());

    const auto document = documentOf("/data", {file(std::string("bad\xff"
                                                                "name"),
                                                    9),
                                               file("plain", 1)});
    // The byte 0xFF can never occur in valid UTF-8, yet a plain query still has to find the
    // letters that follow it.
    auto plain = document.searchNames("name", SizeMode::allocated, 500);
    ASSERT_EQ(plain.size(), 1u);
    // The returned name is repaired for display: the bad byte becomes U+FFFD, whose UTF-8 form is
    // EF BF BD.
    EXPECT_EQ(plain[0].name, "bad\xEF\xBF\xBDname");
    // A localized query reads names as repaired text.
    EXPECT_EQ(document.searchNames("namé", SizeMode::allocated, 500).size(), 1u);
    // The query is "Däta", which would match "data" once accents are ignored. That is the root's
    // name, so zero hits shows that the localized test leaves the root out too.
    EXPECT_EQ(document.searchNames("D\xC3\xA4ta", SizeMode::allocated, 500).size(), 0u);
}

TEST(NameSearch, KeepsTheLargestWithinTheLimit) {
    // 1,200 hits with sizes 0..599, each twice; the limit keeps the 500 largest, equal sizes by node.
    std::vector<Entry> entries;
    // Size i % 600 gives each size to two files, for example 599 to both hit599 and hit1199.
    for (int i = 0; i < 1200; ++i)
        entries.push_back(file("hit" + std::to_string(i), static_cast<std::uint64_t>(i % 600)));
    // Larger than all the hits but not matching, so it would take first place if sizes were ranked
    // before names were tested.
    entries.push_back(file("other", 100000));
    const auto document = documentOf("/d", entries);
    const auto results = document.searchNames("HIT", SizeMode::allocated, 500);
    ASSERT_EQ(results.size(), 500u);
    // Writing k + 1 < size() instead of subtracting one avoids unsigned wrap-around on an empty
    // list.
    for (std::size_t k = 0; k + 1 < results.size(); ++k) {
        const auto& a = results[k];
        const auto& b = results[k + 1];
        EXPECT_TRUE(a.size > b.size || (a.size == b.size && a.node.value < b.node.value)) << k;
    }
    EXPECT_EQ(results.front().size, 599u);
    EXPECT_EQ(results.front().name, "hit599");
    EXPECT_EQ(results[1].name, "hit1199");
    // 500 places at two files per size cover 250 sizes, from 599 down to 350.
    EXPECT_EQ(results.back().size, 350u);
}

TEST(NameSearch, TheCutAtTwiceTheLimit) {
    // limit 2: four candidates cut the list to the two largest and set the threshold; a fifth
    // smaller than the second kept entry is refused, an equal one is taken and sorted by node.
    struct Case {
        std::vector<std::uint64_t> sizes;
        std::vector<std::string> names;
    };
    // Take 5, 9, 7, 1, 8: the first four are cut to 9 and 7, the threshold becomes 7, and 8 then
    // displaces it, giving n1 and n4. With a final 7 instead, n2 and n4 tie and n2 stays because
    // its node is lower.
    const std::vector<Case> cases = {
        {{5, 9, 7, 1, 6}, {"n1", "n2"}}, {{5, 9, 7, 1, 7}, {"n1", "n2"}}, {{5, 9, 7, 1, 8}, {"n1", "n4"}},
        {{1, 1, 1, 1, 1}, {"n0", "n1"}}, {{0, 0, 0, 0, 3}, {"n4", "n0"}},
    };
    for (const auto& c : cases) {
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) entries.push_back(file("n" + std::to_string(i), c.sizes[i]));
        const auto document = documentOf("/d", entries);
        EXPECT_EQ(namesOf(document.searchNames("n", SizeMode::allocated, 2)), c.names);
    }
}

TEST(NameSearch, TheCutAtTheThousandthCandidateAtLimit500) {
    // 1,000 candidates (sizes 0..999, shuffled) fill the list to twice the limit and cut it to the
    // 500 largest, threshold 500; the 1,001st below, equal to or above it ends as a full sort would.
    for (const std::uint64_t last : {499u, 500u, 501u, 5000u}) {
        std::vector<Entry> entries;
        // 389 shares no factor with 1000, so the products modulo 1000 run through each size from 0
        // to 999 exactly once, in scattered order: 0, 389, 778, 167 and so on.
        for (std::uint64_t i = 0; i < 1000; ++i) entries.push_back(file("c" + std::to_string(i), (i * 389) % 1000));
        entries.push_back(file("c1000", last));
        const auto document = documentOf("/d", entries);

        // The expected list is computed independently by sorting all candidates in full, so the
        // test does not rely on the search's own way of cutting.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> all;
        const auto& tree = document.scan.tree;
        // Starts at 1 to leave out the root, whose size is the sum of everything and which the
        // search would not return.
        for (std::uint32_t n = 1; n < tree.count(); ++n) all.emplace_back(tree.sizes(NodeID(n)).allocated, n);
        // Has to be the same order the search promises: larger first, then lower node. Without the
        // second key, equal sizes could come out either way and the comparison would be unstable.
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        std::vector<std::string> expected;
        for (std::size_t k = 0; k < 500; ++k) expected.push_back(tree.name(NodeID(all[k].second)));

        EXPECT_EQ(namesOf(document.searchNames("c", SizeMode::allocated, 500)), expected) << last;
    }
}

// The two files rank in opposite order in the two modes: logA has 10 allocated but 1 freeable,
// logB 5 and 8. The mode must decide the reported size as well as the order.
TEST(NameSearch, SizeModeDecidesOrderAndSizes) {
    Entry a = file("logA", 10);
    a.freeable = 1;
    Entry b = file("logB", 5);
    b.freeable = 8;
    const auto document = documentOf("/d", {a, b});
    const auto allocated = document.searchNames("log", SizeMode::allocated, 500);
    const auto freeable = document.searchNames("log", SizeMode::freeable, 500);
    EXPECT_EQ(namesOf(allocated), (std::vector<std::string>{"logA", "logB"}));
    EXPECT_EQ(namesOf(freeable), (std::vector<std::string>{"logB", "logA"}));
    EXPECT_EQ(freeable[0].size, 8u);
}

TEST(NameSearch, CancellationDuringTheNameWalkGivesNothing) {
    std::vector<Entry> entries;
    // More than 65,536 entries are needed for the walk to reach a point where it looks at the stop
    // token.
    for (int i = 0; i < 70000; ++i) entries.push_back(file("f" + std::to_string(i), 1));
    const auto document = documentOf("/d", entries);
    std::stop_source stop;
    // The stop is requested before the search starts, so the outcome does not depend on thread
    // timing.
    stop.request_stop();
    EXPECT_TRUE(document.searchNames("f1", SizeMode::allocated, 500, stop.get_token()).empty());
    // The same query without a token fills the limit, which shows that the empty list above came
    // from the stop and not from a lack of matches.
    EXPECT_EQ(document.searchNames("f1", SizeMode::allocated, 500).size(), 500u);
    // A table smaller than 65,536 nodes never looks at the stop.
    const auto small = documentOf("/d", {file("f1", 1)});
    EXPECT_EQ(small.searchNames("f1", SizeMode::allocated, 500, stop.get_token()).size(), 1u);
}

TEST(NameSearch, LocalizedContainment) {
    struct Case {
        std::string text, pattern;
        bool contains;
    };
    // Accents and case are ignored on either side, so plain "resume" contains "résumé" too. The ß
    // case needs full case folding, where one letter matches two, so comparing letter by letter
    // would not be enough.
    const std::vector<Case> cases = {
        {"Crème Brûlée", "creme", true},
        {"Crème Brûlée", "BRULEE", true},
        {"straße", "STRASSE", true},
        {"abc", "", false},
        {"", "a", false},
        {"Übersicht", "über", true},
        {"résumé.doc", "résumé", true},
        {"resume", "résumé", true},
        {"abc", "abd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localizedContains(c.text, c.pattern), c.contains) << c.text << " / " << c.pattern;
}

TEST(NameSearch, TrimsWhitespaceAndLineBreaks) {
    EXPECT_EQ(trimmedQuery("  a b \r\n"), "a b");
    // The no-break space and the line separator lie outside ASCII and take several bytes in UTF-8,
    // so trimming has to recognise whole characters, not single bytes.
    EXPECT_EQ(trimmedQuery("\u00A0x\u2028"), "x");
    EXPECT_EQ(trimmedQuery(" \n\t"), "");
}

}  // namespace
}  // namespace app
