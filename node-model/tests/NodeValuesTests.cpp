/*
 * Checks the small value types that describe one node (kind, identifier, flags and sizes) and the
 * batch that collects such nodes. The value types are pushed to the edges of their integer widths,
 * in memory and as JSON, where a number that does not fit must fail to decode rather than be cut
 * down. The batch tests append entries and read them back through the entry list, the shared name
 * bytes and the running totals. Order matters there, because an entry's index and name start
 * depend on what was appended before it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

#include "node-model/NodeBatch.h"
#include "node-model/NodeValues.h"

namespace node_model {
namespace {

namespace json = support::json;

// The strict reader and the lenient one differ just outside 1 to 4: for 5, nodeKindFromRaw gives
// nullopt while nodeKindOrOther gives other. A stored 4 is a real other, so the lenient result
// alone cannot tell it from a bad byte.
TEST(NodeKindTest, StoredBytesOutsideOneToFourAreNoKind) {
    struct Case {
        std::uint8_t raw;
        std::optional<NodeKind> kind;
        NodeKind asRead;
    };
    const Case cases[] = {
        {0, std::nullopt, NodeKind::other},    {1, NodeKind::directory, NodeKind::directory},
        {2, NodeKind::file, NodeKind::file},   {3, NodeKind::symlink, NodeKind::symlink},
        {4, NodeKind::other, NodeKind::other}, {5, std::nullopt, NodeKind::other},
        {255, std::nullopt, NodeKind::other},
    };
    for (const Case& c : cases) {
        // The cast makes a failure print the number; a uint8_t would be streamed as a character.
        EXPECT_EQ(nodeKindFromRaw(c.raw), c.kind) << int(c.raw);
        EXPECT_EQ(nodeKindOrOther(c.raw), c.asRead) << int(c.raw);
    }
    EXPECT_EQ(allNodeKinds, (std::array{NodeKind::directory, NodeKind::file, NodeKind::symlink, NodeKind::other}));
}

TEST(NodeKindTest, JsonIsTheStoredNumberAndRejectsOthers) {
    EXPECT_EQ(json::encode(NodeKind::symlink).value(), "3");
    EXPECT_EQ(json::decode<NodeKind>("1").value(), NodeKind::directory);
    for (const char* bad : {"0", "5", "-1", "\"file\"", "2.5"}) EXPECT_FALSE(json::decode<NodeKind>(bad)) << bad;
}

TEST(NodeIDTest, NoneIsAboveEveryNodeAndJsonIsTheBareNumber) {
    EXPECT_EQ(NodeID::root.value, 0u);
    // 0xFFFFFFFE is the value just below none, so ordinary identifiers sort before the "no node"
    // marker.
    EXPECT_GT(NodeID::none, NodeID(0xFFFFFFFEu));
    EXPECT_LT(NodeID(3), NodeID(4));
    EXPECT_EQ(json::encode(NodeID(42)).value(), "42");
    // The JSON number 4294967295 is accepted and means none; one more no longer fits in 32 bits
    // and is refused instead of wrapping to the root's 0.
    EXPECT_EQ(json::decode<NodeID>("4294967295").value(), NodeID::none);
    EXPECT_FALSE(json::decode<NodeID>("4294967296"));
    EXPECT_FALSE(json::decode<NodeID>("-1"));
}

TEST(NodeFlagsTest, SetsAndNames) {
    EXPECT_TRUE(NodeFlags({}).isEmpty());
    NodeFlags all{
        NodeFlags::hardLinkDuplicate, NodeFlags::cloneDuplicate, NodeFlags::sharesBlocks, NodeFlags::sparse,
        NodeFlags::purgeable,         NodeFlags::dataless,       NodeFlags::notEntered,   NodeFlags::unreadable};
    // The eight flags fill the byte with no gap or overlap; two flags sharing a bit would leave
    // the value below 0xFF.
    EXPECT_EQ(all.value, 0xFF);
    EXPECT_EQ(all.names(), (std::vector<std::string>{"hardLinkDuplicate", "cloneDuplicate", "sharesBlocks", "sparse",
                                                     "purgeable", "dataless", "notEntered", "unreadable"}));
    // Listed in reverse on purpose: names() follows the fixed flag order, not the order of
    // construction.
    NodeFlags two{NodeFlags::unreadable, NodeFlags::hardLinkDuplicate};
    EXPECT_EQ(two.names(), (std::vector<std::string>{"hardLinkDuplicate", "unreadable"}));

    NodeFlags f = NodeFlags::sparse;
    f.insert(NodeFlags::dataless);
    EXPECT_TRUE(f.contains(NodeFlags::sparse));
    EXPECT_TRUE(f.isSuperset(NodeFlags::dataless));
    EXPECT_TRUE(NodeFlags::dataless.isSubset(f));
    EXPECT_TRUE(f.isDisjoint(NodeFlags::purgeable));
    // subtracting, symmetricDifference and intersection return new sets. f still holds sparse and
    // dataless until remove changes it in place.
    EXPECT_EQ(f.subtracting(NodeFlags::sparse), NodeFlags::dataless);
    // sparse is in both sets and cancels out, which leaves the one flag particular to each side.
    EXPECT_EQ(f.symmetricDifference(NodeFlags{NodeFlags::sparse, NodeFlags::purgeable}),
              (NodeFlags{NodeFlags::dataless, NodeFlags::purgeable}));
    EXPECT_EQ(f.intersection(NodeFlags::sparse), NodeFlags::sparse);
    f.remove(NodeFlags::sparse);
    EXPECT_EQ(f, NodeFlags::dataless);

    // The two flags are the lowest and highest bits, 1 + 128 = 129. Decoding takes the whole byte
    // range, and 256 is the first number past it.
    EXPECT_EQ(json::encode(two).value(), "129");
    EXPECT_EQ(json::decode<NodeFlags>("255").value(), all);
    EXPECT_FALSE(json::decode<NodeFlags>("256"));
}

TEST(NodeSizesTest, JsonNeedsAllThreeKeys) {
    NodeSizes s{1, 2, 3};
    // The initializer order is allocated, logical, freeable, but the encoded keys come out sorted
    // by name, so freeable is written before logical.
    EXPECT_EQ(json::encode(s).value(), R"({"allocated":1,"freeable":3,"logical":2})");
    EXPECT_EQ(json::decode<NodeSizes>(R"({"allocated":1,"logical":2,"freeable":3})").value(), s);
    EXPECT_FALSE(json::decode<NodeSizes>(R"({"allocated":1,"logical":2})"));
    EXPECT_FALSE(json::decode<NodeSizes>(R"({"allocated":-1,"logical":2,"freeable":3})"));
}

TEST(NodeSizesTest, AdditionWrapsAndValuePicksByMode) {
    // Two halves of 2^64 add up to 0 in the allocated field while logical still gives 10, so a
    // wrap in one field does not carry into another.
    NodeSizes big{std::uint64_t{1} << 63, 5, 0};
    NodeSizes sum = big + big;
    EXPECT_EQ(sum, (NodeSizes{0, 10, 0}));
    sum += NodeSizes{std::numeric_limits<std::uint64_t>::max(), 0, 1};
    EXPECT_EQ(sum, (NodeSizes{std::numeric_limits<std::uint64_t>::max(), 10, 1}));
    NodeSizes s{7, 8, 9};
    EXPECT_EQ(s.value(SizeMode::allocated), 7u);
    EXPECT_EQ(s.value(SizeMode::logical), 8u);
    EXPECT_EQ(s.value(SizeMode::freeable), 9u);
    EXPECT_EQ(NodeSizes::zero, (NodeSizes{0, 0, 0}));
    // Equal sizes must hash alike, or the set would hold two elements.
    std::unordered_set<NodeSizes> set{s, NodeSizes{7, 8, 9}};
    EXPECT_EQ(set.size(), 1u);
}

TEST(NodeSizesTest, SizeModeStringsExactly) {
    EXPECT_EQ(allSizeModes, (std::array{SizeMode::allocated, SizeMode::logical, SizeMode::freeable}));
    for (SizeMode m : allSizeModes) EXPECT_EQ(sizeModeFromString(toString(m)), m);
    // Mode names are matched with their exact case, both here and in JSON.
    EXPECT_EQ(sizeModeFromString("Allocated"), std::nullopt);
    EXPECT_EQ(json::encode(SizeMode::freeable).value(), "\"freeable\"");
    EXPECT_FALSE(json::decode<SizeMode>("\"Allocated\""));
    EXPECT_EQ(json::decode<SizeMode>("\"logical\"").value(), SizeMode::logical);
}

TEST(NodeBatchTest, AppendRecordsStartsLengthsAndTotals) {
    NodeBatch batch;
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_EQ(batch.append("abc", NodeKind::file, {}, NodeSizes{1, 2, 3}, 9), 0u);
    EXPECT_EQ(batch.append("", NodeKind::directory, {}, NodeSizes{}, 0), 1u);
    // The empty name takes no bytes but still records where it would start, right after the three
    // bytes of "abc".
    EXPECT_EQ(batch.entries()[1].nameStart, 3u);
    EXPECT_EQ(batch.entries()[1].nameLength, 0u);

    // All 70000 bytes are stored, but the recorded length stops at 65535, the 16-bit maximum. Code
    // that walks the names must therefore use each entry's nameStart and not add up lengths.
    std::string longName(70000, 'n');
    EXPECT_EQ(batch.append(longName, NodeKind::file, {}, NodeSizes{}, 0), 2u);
    EXPECT_EQ(batch.nameBytes().size(), 3u + 70000u);
    EXPECT_EQ(batch.entries()[2].nameLength, 65535u);
    EXPECT_EQ(batch.count(), 3u);
    EXPECT_EQ(batch.kind(1), NodeKind::directory);

    // 0xC3 opens a two-byte UTF-8 sequence that never finishes. name() shows U+FFFD (EF BF BD) in
    // its place, while nameBytes() returns the stored bytes unchanged.
    std::string invalid = "caf\xC3";
    batch.append(invalid, NodeKind::file, {}, NodeSizes{}, 0);
    EXPECT_EQ(batch.name(3), "caf\xEF\xBF\xBD");
    EXPECT_EQ(batch.nameBytes(3), invalid);
}

TEST(NodeBatchTest, TotalsWrapAndRemoveAllKeepsCapacity) {
    NodeBatch batch;
    batch.append("a", NodeKind::file, {}, NodeSizes{std::uint64_t{1} << 63, 1, 0}, 0);
    batch.append("b", NodeKind::file, {}, NodeSizes{std::uint64_t{1} << 63, 1, 0}, 0);
    EXPECT_EQ(batch.totalSizes(), (NodeSizes{0, 2, 0}));
    // Both capacities are read before clearing, so the later comparison shows that removeAll
    // empties the vectors without giving up their storage for the next fill.
    const auto entryCapacity = batch.entries().capacity();
    const auto nameCapacity = batch.nameBytes().capacity();
    batch.removeAll();
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_TRUE(batch.nameBytes().empty());
    EXPECT_EQ(batch.totalSizes(), NodeSizes::zero);
    EXPECT_EQ(batch.entries().capacity(), entryCapacity);
    EXPECT_EQ(batch.nameBytes().capacity(), nameCapacity);
    batch.append("next", NodeKind::file, {}, NodeSizes{}, 0);
    // Name starts count from 0 again after clearing; a leftover offset would point past the new
    // name bytes.
    EXPECT_EQ(batch.entries()[0].nameStart, 0u);
}

}  // namespace
}  // namespace node_model
