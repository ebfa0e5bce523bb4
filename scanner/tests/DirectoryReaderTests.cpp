/*
 * Checks the decoding of packed attribute records and the reading of real folders through
 * DirectoryReader. The first tests pack known facts into a record, sometimes damage its bytes, and
 * pass it to parseEntry; entrySizes, entryFlags and nodeKind then turn the decoded entry into what
 * the node tree stores. The later tests open a folder and let readFolder call a visitor for its
 * entries. The descriptor stays with the caller, who closes it after the read.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/files/BulkAttributes.h"
#include "scanner/DirectoryReader.h"
#include "scanner/tests/Fixtures.h"

namespace scanner {
namespace {

using namespace platform::attr;
using node_model::NodeFlags;
using node_model::NodeKind;
using node_model::NodeSizes;

// Starts with a buffer larger than needed, filled with a nonzero byte so that a gap left by the
// packer does not pass for zeros. The packer returns the length it used, and the buffer is cut to
// it, so the record ends exactly where the data does.
std::vector<std::uint8_t> pack(const platform::EntryFacts& facts, const DirectoryReader& reader) {
    std::vector<std::uint8_t> out(platform::packedRecordSize(facts, reader.attributes()) + 64, 0xEE);
    out.resize(platform::packRecord(facts, reader.attributes(), out));
    return out;
}

TEST(DirectoryReader, DecodesEveryPackedAttributeOfAFile) {
    DirectoryReader reader(true);
    platform::EntryFacts f;
    f.name = "report.pdf";
    f.device = 0x10302;
    f.objectType = typeRegular;
    f.modifiedSeconds = 1'700'000'000;
    f.flags = flagDataless;
    // Needs more than 32 bits, so a decoder that cut the file ID short would be caught.
    f.fileID = 0x1234567890ull;
    f.linkCount = 3;
    // The three sizes differ from one another, so a decoder that mixed up two of the fields could
    // not pass.
    f.totalSize = 5000;
    f.allocatedSize = 8192;
    f.privateSize = 4096;
    f.cloneID = 77;
    f.extendedFlags = extFlagIsSparse | extFlagMayShareBlocks | extFlagIsPurgeable;
    auto bytes = pack(f, reader);
    auto e = DirectoryReader::parseEntry(bytes);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "report.pdf");
    EXPECT_EQ(e->device, 0x10302);
    EXPECT_EQ(e->objectType, typeRegular);
    EXPECT_EQ(e->modified, 1'700'000'000);
    EXPECT_EQ(e->fileID, 0x1234567890ull);
    EXPECT_EQ(e->linkCount, 3u);
    EXPECT_EQ(e->logicalSize, 5000);
    EXPECT_EQ(e->allocatedSize, 8192);
    EXPECT_EQ(e->privateSize, 4096);
    EXPECT_EQ(e->cloneID, 77u);
    // The order is allocated, logical, freeable. The private size of 4096 is what becomes
    // freeable, not the 8192 allocated bytes.
    EXPECT_EQ(entrySizes(*e), (NodeSizes{8192, 5000, 4096}));
    // The dataless flag comes from the ordinary flags and the other three from the extended flags,
    // so the result has to merge two separate fields.
    EXPECT_EQ(entryFlags(*e),
              (NodeFlags{NodeFlags::sparse, NodeFlags::sharesBlocks, NodeFlags::purgeable, NodeFlags::dataless}));
}

TEST(DirectoryReader, ReadsOnlyWhatTheRecordSaysWasReturned) {
    // A record with the common group only: no link count, sizes, private size or extended flags.
    DirectoryReader reader(false);
    // Takes the reader's own request and clears three groups, so the packed record says that those
    // values were not returned.
    platform::AttributeList commonOnly = reader.attributes();
    commonOnly.directory = commonOnly.file = commonOnly.extended = 0;
    platform::EntryFacts f;
    f.name = "x";
    f.objectType = typeRegular;
    // The link count and the allocated size are given here but belong to groups that were cleared.
    // They must come back as the defaults 1 and 0 rather than as 9 and 4096.
    f.linkCount = 9;
    f.allocatedSize = 4096;
    std::vector<std::uint8_t> bytes(256);
    bytes.resize(platform::packRecord(f, commonOnly, bytes));
    auto e = DirectoryReader::parseEntry(bytes);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->linkCount, 1u);
    EXPECT_EQ(e->allocatedSize, 0);
    // A missing private size stays absent instead of becoming 0, since 0 would mean that deleting
    // the file frees nothing.
    EXPECT_FALSE(e->privateSize);
    // Without a private size, freeable falls back to the allocated size.
    DirectoryReader::Entry plain;
    plain.objectType = typeRegular;
    plain.allocatedSize = 512;
    plain.logicalSize = 100;
    EXPECT_EQ(entrySizes(plain), (NodeSizes{512, 100, 512}));
    // A folder: allocated is its own size, logical 0, freeable as allocated; no flags from attributes.
    DirectoryReader::Entry folder;
    folder.objectType = typeDirectory;
    folder.allocatedSize = 4096;
    folder.logicalSize = 99;
    // The logical size of 99 is dropped for a folder, while its 4096 allocated bytes are kept and
    // also count as freeable.
    EXPECT_EQ(entrySizes(folder), (NodeSizes{4096, 0, 4096}));
}

TEST(DirectoryReader, ClampsNegativeSizesAndTimes) {
    DirectoryReader::Entry e;
    e.objectType = typeRegular;
    e.allocatedSize = -5;
    e.logicalSize = -1;
    e.privateSize = -3;
    EXPECT_EQ(entrySizes(e), NodeSizes::zero);
    // Times are stored in 32 unsigned bits. The largest value is 4294967295, and one second more
    // would wrap round to 0 if it were merely cut off, so it stays at the maximum instead.
    struct Case {
        std::int64_t seconds;
        std::uint32_t stored;
    } cases[] = {{-1, 0},
                 {0, 0},
                 {1'700'000'000, 1'700'000'000},
                 {4'294'967'295LL, 4'294'967'295u},
                 {4'294'967'296LL, 4'294'967'295u},
                 {INT64_MAX, 4'294'967'295u}};
    for (auto c : cases) EXPECT_EQ(clampedModified(c.seconds), c.stored) << c.seconds;
    struct Kind {
        std::uint32_t type;
        NodeKind kind;
    } kinds[] = {{typeDirectory, NodeKind::directory}, {typeRegular, NodeKind::file}, {typeSymlink, NodeKind::symlink},
                 {typeFifo, NodeKind::other},          {typeSocket, NodeKind::other}, {0, NodeKind::other}};
    for (auto k : kinds) EXPECT_EQ(nodeKind(k.type), k.kind) << k.type;
}

TEST(DirectoryReader, NameLengthsBelowTwoGiveAnEmptyName) {
    DirectoryReader reader(false);
    platform::EntryFacts f;
    f.name = "abc";
    f.objectType = typeRegular;
    auto bytes = pack(f, reader);
    // The name reference sits right after the header and the error-less common group starts with it.
    for (std::uint32_t storedLength : {0u, 1u}) {
        auto copy = bytes;
        // The reference begins at byte 24 with a four-byte offset, so its length is at byte 28.
        // Only those four bytes change.
        std::memcpy(copy.data() + 24 + 4, &storedLength, 4);
        auto e = DirectoryReader::parseEntry(copy);
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->name.empty()) << storedLength;
    }
}

TEST(DirectoryReader, RejectsMalformedRecords) {
    DirectoryReader reader(false);
    platform::EntryFacts f;
    f.name = "name";
    f.objectType = typeRegular;
    f.allocatedSize = 4096;
    auto good = pack(f, reader);
    // The untouched record has to parse first. Otherwise the rejections below could come from the
    // packing and not from the damage.
    ASSERT_TRUE(DirectoryReader::parseEntry(good));
    // The record's total length is its first four bytes; the buffer itself keeps its size, so the
    // two can disagree.
    auto withLength = [&](std::uint32_t length) {
        auto copy = good;
        std::memcpy(copy.data(), &length, 4);
        return copy;
    };
    // The offset counts from the reference itself at byte 24, not from the start of the record. An
    // offset of -40 therefore points to byte -16, ahead of the record.
    auto withNameRef = [&](std::int32_t offset, std::uint32_t length) {
        auto copy = good;
        std::memcpy(copy.data() + 24, &offset, 4);
        std::memcpy(copy.data() + 28, &length, 4);
        return copy;
    };
    // The header takes 24 bytes, so a length of 20 cannot hold it. A length of 32 covers the
    // header and the eight-byte name reference but none of the values after them.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"zero length", withLength(0)},
        {"length below the header", withLength(20)},
        {"length beyond the buffer", withLength(static_cast<std::uint32_t>(good.size() + 8))},
        {"name before the record", withNameRef(-40, 5)},
        {"name past the record", withNameRef(static_cast<std::int32_t>(good.size()), 5)},
        {"name running out of the record", withNameRef(8, 4096)},
        {"values beyond the length", withLength(32)},
        {"fewer bytes than a header", std::vector<std::uint8_t>(good.begin(), good.begin() + 10)},
    };
    for (const auto& c : cases) EXPECT_FALSE(DirectoryReader::parseEntry(c.bytes)) << c.what;
}

// Holds a copy of the name made during the visit. The tests use this copy after the read and do
// not rely on the name inside entry, whose reader is gone by then.
struct Listed {
    std::string name;
    DirectoryReader::Entry entry;
};

// Sorts by name because a folder is read in no particular order. A failed read shows only through
// succeeded; the returned list alone looks like that of an empty folder.
std::vector<Listed> list(const std::string& path, bool* succeeded = nullptr) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    DirectoryReader reader(false);
    std::vector<Listed> out;
    auto read = reader.readFolder(fd, [&](const DirectoryReader::Entry& entry) {
        out.push_back({std::string(entry.name), entry});
    });
    if (succeeded) *succeeded = read.has_value();
    ::close(fd);
    std::sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    return out;
}

TEST(DirectoryReader, AnEmptyFolderEndsAtOnceWithoutError) {
    testing::TempTree tree;
    bool succeeded = false;
    EXPECT_TRUE(list(tree.root(), &succeeded).empty());
    EXPECT_TRUE(succeeded);
}

TEST(DirectoryReader, AFolderThatCannotBeReadFailsWithTheReadAndItsErrno) {
    testing::TempTree tree;
    tree.file("plain", 10);
    const int file = ::open(tree.path("plain").c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    struct Case {
        const char* what;
        int descriptor;
        int code;
    } cases[] = {{"no descriptor", -1, EBADF}, {"a file's descriptor", file, ENOTDIR}};
    for (const auto& c : cases) {
        DirectoryReader reader(false);
        // Counts the visits to show that a failing read reports its error without having passed on
        // an entry.
        int visited = 0;
        auto read = reader.readFolder(c.descriptor, [&](const DirectoryReader::Entry&) { ++visited; });
        ASSERT_FALSE(read) << c.what;
        // The reader is given a descriptor and no path, so the path in the error is empty and the
        // operation is read.
        EXPECT_EQ(read.error(), (platform::SystemError{"read", {}, c.code})) << c.what;
        EXPECT_EQ(visited, 0) << c.what;
    }
    ::close(file);
}

TEST(DirectoryReader, ListsARealFolderWithRawNamesKindsAndSizes) {
    testing::TempTree tree;
    tree.file("small", 100);
    tree.sparseFile("sparse", 8 << 20);
    tree.folder("sub");
    tree.symlink("sub", "link");
    ::mkfifo(tree.path("pipe").c_str(), 0644);
    // These two bytes can't occur in UTF-8, so the name survives only if it is passed on without
    // conversion.
    tree.file("bad-\xff\xfe", 10);
    tree.hardLink("small", "small-link");
    auto entries = list(tree.root());
    // Six names created directly plus the hard link make seven; the dot entries are not among
    // them.
    ASSERT_EQ(entries.size(), 7u);
    std::map<std::string, DirectoryReader::Entry> byName;
    for (auto& l : entries) byName[l.name] = l.entry;
    ASSERT_TRUE(byName.count("bad-\xff\xfe"));  // raw bytes kept
    EXPECT_EQ(nodeKind(byName["sub"].objectType), NodeKind::directory);
    EXPECT_EQ(nodeKind(byName["link"].objectType), NodeKind::symlink);
    EXPECT_EQ(nodeKind(byName["pipe"].objectType), NodeKind::other);
    EXPECT_EQ(byName["small"].logicalSize, 100);
    EXPECT_EQ(byName["small"].linkCount, 2u);
    EXPECT_EQ(byName["small"].fileID, byName["small-link"].fileID);
    EXPECT_EQ(byName["sparse"].logicalSize, 8 << 20);
    EXPECT_TRUE(entryFlags(byName["sparse"]).contains(NodeFlags::sparse));
    EXPECT_FALSE(entryFlags(byName["small"]).contains(NodeFlags::sparse));
    struct stat st;
    ::stat(tree.path("sparse").c_str(), &st);
    // st_blocks counts units of 512 bytes whatever the block size of the file system, hence the
    // fixed factor.
    EXPECT_EQ(byName["sparse"].allocatedSize, st.st_blocks * 512);
    EXPECT_EQ(byName["sub"].mountStatus, 0u);
}

}  // namespace
}  // namespace scanner
