/*
 * Saves scans, reads them back and compares, then checks the raw bytes against offsets computed by
 * an independent copy of the layout rules, so a mistake shared by writer and reader still shows.
 * Damage tests start from a valid snapshot, alter a fresh copy for each case and compare the
 * complete error, which also pins down the order in which the reader judges faults. The writer's
 * failure paths run through a table of replacement system calls whose static state has to be reset
 * between tests and between cases. Folder listings after a save show whether a temporary file was
 * left behind.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "node-model/SnapshotFile.h"
#include "node-model/SnapshotFileDetail.h"
#include "node-model/tests/Fixtures.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace node_model {
namespace {

namespace fs = std::filesystem;
using Error = SnapshotFile::Error;
using testing::sampleScan;

// ---- helpers ----

using support::testing::TempFolder;

/// A file access failure without its path: what the user reads, the call that failed and its errno
/// (a save's calls name a temporary file of the save's own choosing).
struct Access {
    // For a save that can't make its new file the pair is "create" and "open"; a later failure
    // gives "save" with the call that failed, such as "rename" or "fsync".
    std::string operation;
    std::string call;
    int code = 0;
    friend bool operator==(const Access&, const Access&) = default;
    friend void PrintTo(const Access& access, std::ostream* out) {
        *out << access.operation << " (" << access.call << ", errno " << access.code << ")";
    }
};
// Gives nullopt for an error of another kind, so comparing the result with an expected Access
// fails cleanly where std::get would throw.
std::optional<Access> accessOf(const Error& error) {
    const auto* access = std::get_if<Error::FileAccess>(&error.value);
    if (!access) return std::nullopt;
    return Access{access->operation, access->reason.operation, access->reason.code};
}

// Binary mode keeps every byte as stored. A file that can't be opened yields an empty string, so a
// missing file shows up in the comparison that follows, not here.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Truncates first, so a short damaged copy leaves no tail of the longer copy written to the same
// path before it.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Assembles the value byte by byte, so the result depends neither on the host's byte order nor on
// alignment. T must be unsigned, and the caller must ensure that at + sizeof(T) stays within the
// string, since indexing isn't checked.
template <class T>
T getLE(const std::string& b, std::size_t at) {
    T v = 0;
    // The cast through uint8_t matters where char is signed: byte 0xFF would otherwise widen to
    // all ones and overwrite the higher bytes. The widening to T comes before the shift so that
    // shifts of 32 and more are defined for 64-bit values.
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<std::uint8_t>(b[at + i])) << (8 * i);
    return v;
}
// The inverse of getLE. It overwrites bytes in place and never grows the string. Callers spell out
// T because it decides how many bytes are replaced.
template <class T>
void putLE(std::string& b, std::size_t at, T v) {
    for (std::size_t i = 0; i < sizeof(T); ++i) b[at + i] = static_cast<char>(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Rounds to the next multiple of 16 and leaves multiples alone: 28 becomes 32, 32 stays 32 and 0
// stays 0.
constexpr std::uint64_t roundUp16(std::uint64_t v) {
    return (v + 15) / 16 * 16;
}

// Where every section of a snapshot starts, computed from its header by the layout rules.
struct Layout {
    std::uint64_t n = 0, namesLength = 0, metadataLength = 0;
    bool freeable = false;
    // The offsets without an initial value are set in the constructor, in file order. The JSON
    // block has a fixed start because the header takes exactly 48 bytes.
    std::uint64_t json = 48, parents, nameOffsets, nameLengths, kinds, flagBits, firstChildren, childCounts, allocated,
                  logical, freeableSizes, modified, names, end;

    // Reads header fields up to byte 40 without checking the length, so it must be given a whole
    // snapshot. Damage tests build it from the undamaged bytes.
    explicit Layout(const std::string& b) {
        // Only bit 0 of the flags word counts; the others are masked off.
        freeable = getLE<std::uint32_t>(b, 12) & 1;
        n = getLE<std::uint64_t>(b, 16);
        namesLength = getLE<std::uint64_t>(b, 24);
        metadataLength = getLE<std::uint64_t>(b, 32);
        std::uint64_t at = roundUp16(json + metadataLength);
        // Returns the start of the next section and moves on to the 16-byte boundary after it.
        // With 7 nodes the parents take 28 bytes, so nameOffsets starts 32 bytes after parents;
        // kinds take 7 bytes and are followed by 9 bytes of padding. The calls below must keep the
        // order of the file, because each depends on where the last one stopped.
        auto next = [&](std::uint64_t bytes) {
            std::uint64_t start = at;
            if (bytes > 0) at = roundUp16(at + bytes);
            return start;
        };
        parents = next(4 * n);
        nameOffsets = next(4 * n);
        nameLengths = next(2 * n);
        kinds = next(n);
        flagBits = next(n);
        firstChildren = next(4 * n);
        childCounts = next(4 * n);
        allocated = next(8 * n);
        logical = next(8 * n);
        // Without freeable sizes the section takes no space, and freeableSizes and modified get
        // the same offset.
        freeableSizes = next(freeable ? 8 * n : 0);
        modified = next(4 * n);
        names = next(namesLength);
        end = at;
    }
};

// Text for assertion messages; a result that holds a scan has no error to ask for a description.
std::string describe(const support::Result<DiskScan, Error>& r) {
    return r ? std::string("a scan") : r.error().description();
}

// Uses EXPECT so that one failure reports all the parts that differ, not just the first.
void expectSameScan(const DiskScan& a, const DiskScan& b) {
    EXPECT_EQ(a.info, b.info);
    EXPECT_EQ(a.tree.columns(), b.tree.columns());
    EXPECT_EQ(a.tree.tracksFreeable(), b.tree.tracksFreeable());
}

// A valid snapshot of the sample scan, as bytes.
std::string sampleBytes(const TempFolder& folder, bool freeable) {
    const std::string path = folder.file(freeable ? "sample-f.scan" : "sample.scan");
    // ASSERT_TRUE can't be used here: it returns without a value, which a function returning a
    // string doesn't allow. After a failed save the caller goes on with whatever bytes could be
    // read.
    EXPECT_TRUE(SnapshotFile::write(sampleScan(freeable), path));
    return readBytes(path);
}

// ---- saving and loading ----

TEST(SnapshotFileTest, SaveThenLoadGivesTheSameScan) {
    TempFolder folder;
    // Both passes use the same path, so the second one also replaces the snapshot left by the
    // first.
    for (bool freeable : {true, false}) {
        DiskScan scan = sampleScan(freeable);
        const std::string path = folder.file("last.scan");
        ASSERT_TRUE(SnapshotFile::write(scan, path));
        auto loaded = SnapshotFile::read(path);
        ASSERT_TRUE(loaded) << describe(loaded);
        expectSameScan(*loaded, scan);
        EXPECT_EQ(loaded->tree.tracksFreeable(), freeable);

        const std::string bytes = readBytes(path);
        EXPECT_EQ(bytes.size() % 16, 0u);
        // The length is given because the magic ends in a zero byte, at which a plain C string
        // would stop.
        EXPECT_EQ(bytes.substr(0, 8), std::string("QZDSCAN\0", 8));
        EXPECT_EQ(getLE<std::uint32_t>(bytes, 8), 1u);
        EXPECT_EQ(getLE<std::uint32_t>(bytes, 12), freeable ? 1u : 0u);
        EXPECT_EQ(getLE<std::uint64_t>(bytes, 40), 0u);
        Layout layout(bytes);
        EXPECT_EQ(layout.n, 7u);
        // The writer pads after the last section too, so the computed end equals the file's size
        // exactly.
        EXPECT_EQ(layout.end, bytes.size());
        // The JSON block at 48, the parents column right after it on a 16-byte boundary.
        const std::string json = bytes.substr(48, layout.metadataLength);
        EXPECT_EQ(json, support::json::encode(scan.info, {.escapeSlashes = true}).value());
        EXPECT_EQ(layout.parents, roundUp16(48 + layout.metadataLength));
        // Node 0 is the root and has no parent, stored as all ones. Node 6, read next at 4 * 6
        // bytes into the column, has node 4 as its parent.
        EXPECT_EQ(getLE<std::uint32_t>(bytes, layout.parents), 0xFFFFFFFFu);
        EXPECT_EQ(getLE<std::uint32_t>(bytes, layout.parents + 4 * 6), 4u);
        EXPECT_EQ(getLE<std::uint64_t>(bytes, layout.allocated), 1111111u);
        EXPECT_EQ(bytes.substr(layout.names, 5), "/data");
        // The seven names are stored back to back with no separators, 15 bytes in all, so one byte
        // of padding follows them.
        EXPECT_EQ(layout.namesLength, 5u + 1 + 5 + 1 + 1 + 1 + 1);
        // The saved file is the folder's sole entry: the temporary file went away with the rename.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"last.scan"});
    }
}

TEST(SnapshotFileTest, AReplacedFileKeepsTheReaderOnWhatItOpened) {
    TempFolder folder;
    const std::string path = folder.file("last.scan");
    ASSERT_TRUE(SnapshotFile::write(sampleScan(true), path));
    // The two scans differ in whether they track freeable sizes, so the flag checked after loading
    // tells which save the file came from.
    ASSERT_TRUE(SnapshotFile::write(sampleScan(false), path));  // replaces the file
    auto loaded = SnapshotFile::read(path);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->tree.tracksFreeable());
}

TEST(SnapshotFileTest, IgnoredBytesAreIgnored) {
    TempFolder folder;
    const std::string good = sampleBytes(folder, true);
    Layout layout(good);
    std::string bytes = good;
    // Bit 0 is already set in this sample, so setting all bits changes only the ones without
    // meaning. In a sample without freeable sizes it would announce a column that isn't there.
    putLE<std::uint32_t>(bytes, 12, 0xFFFFFFFFu);            // other flag bits
    putLE<std::uint64_t>(bytes, 40, 0x0123456789ABCDEFull);  // reserved
    // Padding runs from the end of the JSON to the next boundary; the loop does nothing if the
    // JSON happens to end on one.
    for (std::uint64_t at = 48 + layout.metadataLength; at < layout.parents; ++at) bytes[at] = '\x5A';  // padding
    for (std::uint64_t at = layout.kinds + layout.n; at < layout.flagBits; ++at) bytes[at] = '\x7F';
    bytes += std::string(100, '\xEE');  // trailing bytes
    const std::string path = folder.file("odd.scan");
    writeBytes(path, bytes);
    auto loaded = SnapshotFile::read(path);
    ASSERT_TRUE(loaded) << describe(loaded);
    expectSameScan(*loaded, sampleScan(true));

    // Dropping only the padding after the names still loads.
    writeBytes(path, good.substr(0, layout.names + layout.namesLength));
    // The file needs to reach the last byte of the names, not the boundary after it. Here that is
    // one byte less than the writer produced.
    EXPECT_TRUE(SnapshotFile::read(path));
}

TEST(SnapshotFileTest, ErrorsDescribeThemselves) {
    EXPECT_EQ(Error::unsupportedVersion(2).description(), "Snapshot format version 2 isn't supported.");
    EXPECT_EQ(Error::corrupt("names").description(), "The snapshot file is damaged (names).");
    // The description is built from the operation and the text for the errno; the path and the
    // name of the call take part only in comparisons.
    EXPECT_EQ(Error::fileAccess("open", {"open", "/x/last.scan", ENOENT}).description(),
              "Couldn't open the snapshot: No such file or directory.");
    EXPECT_EQ(Error::notASnapshot().description(), "The file isn't a scan snapshot.");
    EXPECT_EQ(Error::truncated().description(), "The snapshot file is incomplete.");
    EXPECT_EQ(Error::fileAccess("save", {"write", "/x", 5}), Error::fileAccess("save", {"write", "/x", 5}));
    // Equality covers the operation and the path as well as the errno, which lets the tests below
    // compare whole errors.
    EXPECT_NE(Error::fileAccess("save", {"write", "/x", 5}), Error::fileAccess("read", {"write", "/x", 5}));
    EXPECT_NE(Error::fileAccess("save", {"write", "/x", 5}), Error::fileAccess("save", {"write", "/y", 5}));
    EXPECT_NE(Error::corrupt("root"), Error::corrupt("names"));
}

TEST(SnapshotFileTest, FileAccessFailures) {
    TempFolder folder;
    // Loading a path that does not exist.
    auto missing = SnapshotFile::read(folder.file("nothing.scan"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), Error::fileAccess("open", {"open", folder.file("nothing.scan"), ENOENT}));

    // Saving into a folder that does not exist leaves nothing behind; the error names the new file.
    auto noFolder = SnapshotFile::write(sampleScan(), folder.file("absent/last.scan"));
    ASSERT_FALSE(noFolder);
    const auto& notCreated = std::get<Error>(noFolder.error());
    // The path is left out of this comparison because the save picks the temporary file's name
    // itself; the next check covers just the folder it was to be created in.
    EXPECT_EQ(accessOf(notCreated), (Access{"create", "open", ENOENT}));
    EXPECT_EQ(fs::path(std::get<Error::FileAccess>(notCreated.value).reason.path).parent_path(),
              fs::path(folder.file("absent")));
    EXPECT_TRUE(folder.entries().empty());

    // A failed rename (the target is a folder that is not empty) leaves no temporary file.
    fs::create_directories(folder.file("busy/inside"));
    auto busy = SnapshotFile::write(sampleScan(), folder.file("busy"));
    ASSERT_FALSE(busy);
    const auto& error = std::get<Error>(busy.error());
    ASSERT_TRUE(std::holds_alternative<Error::FileAccess>(error.value));
    EXPECT_EQ(std::get<Error::FileAccess>(error.value).operation, "save");
    EXPECT_EQ(std::get<Error::FileAccess>(error.value).reason.operation, "rename");
    // For a failed rename the error names the target the caller asked for, unlike the failed
    // creation above, which names the new file.
    EXPECT_EQ(std::get<Error::FileAccess>(error.value).reason.path, folder.file("busy"));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"busy"});
}

TEST(SnapshotFileTest, AFileOrFolderNobodyMayUseFailsWithItsPathAndErrno) {
    TempFolder folder;
    ::chmod(folder.path().c_str(), 0755);  // others may look in, but not write
    // The file gets mode 0600 after the save, so another user can reach it through the folder but
    // not open it. That makes EACCES come from the file itself and not from the folder.
    const std::string saved = folder.file("last.scan");
    ASSERT_TRUE(SnapshotFile::write(sampleScan(), saved));
    ::chmod(saved.c_str(), 0600);
    // 0: as expected; 1: read; 2: written.
    const int outcome = support::testing::exitCodeAsNobody([&] {
        auto read = SnapshotFile::read(saved);
        if (read || read.error() != Error::fileAccess("open", {"open", saved, EACCES})) return 1;
        auto written = SnapshotFile::write(sampleScan(), folder.file("new.scan"));
        if (written) return 2;
        const auto* error = std::get_if<Error>(&written.error());
        const auto* access = error ? std::get_if<Error::FileAccess>(&error->value) : nullptr;
        // Creating a file needs write permission on the folder, which mode 0755 gives to the owner
        // alone. The temporary name is unknown, so only its parent folder is compared.
        const bool named = access && access->operation == "create" && access->reason.code == EACCES &&
                           fs::path(access->reason.path).parent_path() == fs::path(folder.path());
        return named ? 0 : 2;
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"last.scan"});
}

TEST(SnapshotFileTest, AnUnencodableScanCreatesNothing) {
    TempFolder folder;
    DiskScan scan = sampleScan();
    // JSON has no way to write infinity, so encoding fails. The empty folder afterwards shows that
    // encoding comes before any file is created.
    scan.info.duration = std::numeric_limits<double>::infinity();
    auto result = SnapshotFile::write(scan, folder.file("last.scan"));
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<support::json::Failure>(result.error()));
    EXPECT_TRUE(folder.entries().empty());
}

// ---- the writer's system calls ----

struct FakeCalls {
    // Behaviour of the next write calls, consumed in order; when empty, the real write.
    static inline std::vector<std::function<ssize_t(int, const void*, std::size_t)>> writes;
    // Both error values stay in force for every later fsync until reset, unlike the queued writes,
    // which are used up one per call.
    static inline int fsyncFileError = 0;    // errno for the fsync of a file, 0 for success
    static inline int fsyncFolderError = 0;  // errno for the fsync of a folder
    static inline std::vector<std::string> log;

    static ssize_t write(int fd, const void* data, std::size_t size) {
        if (!writes.empty()) {
            // Copied out before the erase, which destroys the queued element. Taking it off the
            // queue first also means each entry serves exactly one call.
            auto next = writes.front();
            writes.erase(writes.begin());
            return next(fd, data, size);
        }
        // The leading :: is needed here and in the functions below: a plain name would find the
        // member of this struct and call it without end.
        return ::write(fd, data, size);
    }
    static int fsync(int fd) {
        // A descriptor alone doesn't say what it refers to, so fstat tells a folder from a file.
        // The call is logged before any simulated failure, and a simulated failure skips the real
        // fsync.
        struct stat st {};
        ::fstat(fd, &st);
        const bool folder = S_ISDIR(st.st_mode);
        log.push_back(folder ? "fsync folder" : "fsync file");
        const int error = folder ? fsyncFolderError : fsyncFileError;
        if (error) {
            errno = error;
            return -1;
        }
        return ::fsync(fd);
    }
    static int rename(const char* from, const char* to) {
        log.push_back("rename");
        return ::rename(from, to);
    }
    static int open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

    // The entries are positional: open, write, fsync, rename. The functions are passed without an
    // object, which is why their state is static.
    static detail::SnapshotSystem system() {
        return {&FakeCalls::open, &FakeCalls::write, &FakeCalls::fsync, &FakeCalls::rename};
    }
    static void reset() {
        writes.clear();
        fsyncFileError = fsyncFolderError = 0;
        log.clear();
    }
};

// The test framework builds a new fixture, and so a new folder, for each test, but the state of
// FakeCalls outlives it. Resetting before and after keeps queued writes or errors from reaching
// another test.
class SnapshotFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override { FakeCalls::reset(); }
    void TearDown() override { FakeCalls::reset(); }
    TempFolder folder;
};

TEST_F(SnapshotFileWriterTest, SyncsTheFileThenRenamesThenSyncsTheFolder) {
    const std::string path = folder.file("last.scan");
    ASSERT_TRUE(detail::writeSnapshot(sampleScan(), path, FakeCalls::system()));
    // The order gives the save its durability: the contents reach the disk before the name points
    // to them, and syncing the folder then makes the rename itself last. Renaming first could
    // leave an empty or partial snapshot under the final name after a crash.
    EXPECT_EQ(FakeCalls::log, (std::vector<std::string>{"fsync file", "rename", "fsync folder"}));
    EXPECT_TRUE(SnapshotFile::read(path));
}

TEST_F(SnapshotFileWriterTest, AFailedFolderSyncIsReportedWithTheNewFileInPlace) {
    const std::string path = folder.file("last.scan");
    ASSERT_TRUE(SnapshotFile::write(sampleScan(false), path));
    // This sync comes after the rename, so the save reports an error although the new snapshot has
    // already replaced the old one. Callers can't take a failed save to mean that the old file is
    // still there.
    FakeCalls::fsyncFolderError = EIO;
    auto result = detail::writeSnapshot(sampleScan(true), path, FakeCalls::system());
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<Error>(result.error()), Error::fileAccess("save", {"fsync folder", folder.path(), EIO}));
    auto loaded = SnapshotFile::read(path);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->tree.tracksFreeable()) << "the rename happened";
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"last.scan"});
}

TEST_F(SnapshotFileWriterTest, WriteFailuresRemoveTheTemporaryFileAndKeepTheTarget) {
    const std::string path = folder.file("last.scan");
    ASSERT_TRUE(SnapshotFile::write(sampleScan(false), path));
    const std::string before = readBytes(path);
    struct Case {
        const char* what;
        // Runs after the reset at the top of each round, so whatever it queues is what the save
        // meets.
        std::function<void()> arrange;
        Access expected;
    };
    auto failWith = [](int error) {
        return [error](int, const void*, std::size_t) -> ssize_t {
            errno = error;
            return -1;
        };
    };
    auto realWrite = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); };
    // A write that returns 0 sets no error, hence errno 0 here. The writer must stop and supply a
    // code of its own, ENOSPC, or it would loop forever or report an error with no cause.
    auto writesNothing = [](int, const void*, std::size_t) -> ssize_t {
        errno = 0;
        return 0;
    };
    const Case cases[] = {
        {"a write that takes no byte", [&] { FakeCalls::writes = {writesNothing}; }, {"save", "write", ENOSPC}},
        {"a later write that takes no byte",
         [&] {
             // Three writes go through and the fourth takes nothing, so the temporary file already
             // holds data when the save gives up. This relies on the writer making at least four
             // write calls.
             FakeCalls::writes = {realWrite, realWrite, realWrite, writesNothing};
         },
         {"save", "write", ENOSPC}},
        {"a failing write", [&] { FakeCalls::writes = {failWith(EIO)}; }, {"save", "write", EIO}},
        {"a failing fsync", [&] { FakeCalls::fsyncFileError = EDQUOT; }, {"save", "fsync", EDQUOT}},
    };
    for (const Case& c : cases) {
        // Drops queued writes and errors from the previous case, which would otherwise add to this
        // one.
        FakeCalls::reset();
        c.arrange();
        auto result = detail::writeSnapshot(sampleScan(true), path, FakeCalls::system());
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(accessOf(std::get<Error>(result.error())), c.expected) << c.what;
        // On some platforms errno 0 reads as "Success", which must not appear in the message for a
        // failed save.
        EXPECT_EQ(std::get<Error>(result.error()).description().find("Success"), std::string::npos);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"last.scan"}) << c.what;
        // The attempted scan tracks freeable sizes and the saved one doesn't, so their bytes
        // differ and any replacement would be noticed.
        EXPECT_EQ(readBytes(path), before) << c.what;
    }
}

TEST_F(SnapshotFileWriterTest, InterruptedAndPartialWritesAreContinued) {
    auto interrupted = [](int, const void*, std::size_t) -> ssize_t {
        errno = EINTR;
        return -1;
    };
    // Takes at most 3 bytes and returns the number taken, so the writer must advance by that count
    // and not by what it asked for.
    auto partial = [](int fd, const void* data, std::size_t size) -> ssize_t {
        return ::write(fd, data, std::min<std::size_t>(size, 3));
    };
    // An interrupted call stores nothing and must be repeated with the same bytes. The six partial
    // calls store at most 18 bytes between them; then the queue is empty and real writes finish
    // the file. A skipped or repeated byte would show up when the scan is compared.
    FakeCalls::writes = {interrupted, partial, partial, interrupted, partial, partial, partial, partial};
    const std::string path = folder.file("last.scan");
    ASSERT_TRUE(detail::writeSnapshot(sampleScan(), path, FakeCalls::system()));
    auto loaded = SnapshotFile::read(path);
    ASSERT_TRUE(loaded) << describe(loaded);
    expectSameScan(*loaded, sampleScan());
}

// ---- damaged, cut and foreign files ----

struct BadCase {
    std::string what;
    // The layout describes the undamaged bytes, so offsets stay right even when the damage changes
    // a length in the header.
    std::function<void(std::string& bytes, const Layout& layout)> damage;
    Error expected;
};

// Every case starts from a new copy of the good bytes, so faults never add up. A case that loads
// after all ends this function and skips the remaining cases, but the calling test carries on.
void runBadCases(const std::string& good, const std::vector<BadCase>& cases) {
    TempFolder folder;
    const std::string path = folder.file("bad.scan");
    const Layout layout(good);
    for (const BadCase& c : cases) {
        std::string bytes = good;
        c.damage(bytes, layout);
        writeBytes(path, bytes);
        auto result = SnapshotFile::read(path);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), c.expected) << c.what << ": got \"" << result.error().description() << "\"";
    }
}

TEST(SnapshotFileTest, CutFilesAreIncompleteOrForeign) {
    TempFolder folder;
    for (bool freeable : {true, false}) {
        const std::string good = sampleBytes(folder, freeable);
        const Layout l(good);
        std::vector<BadCase> cases;
        // The size is captured by value because the closure runs later, inside runBadCases. Below
        // 48 bytes the file is not a snapshot, even if its magic is intact; from 48 bytes on, a
        // cut makes it truncated.
        auto cutAt = [&](std::string what, std::uint64_t size, Error expected) {
            cases.push_back({what + " at " + std::to_string(size) + (freeable ? " (freeable)" : ""),
                             [size](std::string& b, const Layout&) { b.resize(size); }, expected});
        };
        cutAt("empty file", 0, Error::notASnapshot());
        cutAt("inside the magic", 5, Error::notASnapshot());
        cutAt("one byte short of a header", 47, Error::notASnapshot());
        cutAt("after the header", 48, Error::truncated());
        cutAt("inside the JSON block", 48 + l.metadataLength / 2, Error::truncated());
        struct Section {
            const char* name;
            std::uint64_t start, bytes;
        };
        std::vector<Section> sections = {
            {"parents", l.parents, 4 * l.n},         {"nameOffsets", l.nameOffsets, 4 * l.n},
            {"nameLengths", l.nameLengths, 2 * l.n}, {"kinds", l.kinds, l.n},
            {"flagBits", l.flagBits, l.n},           {"firstChildren", l.firstChildren, 4 * l.n},
            {"childCounts", l.childCounts, 4 * l.n}, {"allocatedSizes", l.allocated, 8 * l.n},
            {"logicalSizes", l.logical, 8 * l.n},    {"modifiedTimes", l.modified, 4 * l.n},
            {"names", l.names, l.namesLength},
        };
        // Added only when the column exists: otherwise it would be empty and share its start with
        // modifiedTimes.
        if (freeable) sections.push_back({"freeableSizes", l.freeableSizes, 8 * l.n});
        // Three cuts per section: before its first byte, in its middle and just before its last.
        // For the 15 bytes of names the last cut keeps 14, so losing a single needed byte is
        // enough, whereas losing the final padding is not.
        for (const Section& s : sections) {
            cutAt(std::string("at the start of ") + s.name, s.start, Error::truncated());
            cutAt(std::string("inside ") + s.name, s.start + s.bytes / 2, Error::truncated());
            cutAt(std::string("one byte short of the end of ") + s.name, s.start + s.bytes - 1, Error::truncated());
        }
        runBadCases(good, cases);
    }
}

TEST(SnapshotFileTest, DamagedHeadersAreRefusedBeforeAnythingIsAllocated) {
    TempFolder folder;
    const std::string good = sampleBytes(folder, true);
    std::vector<BadCase> cases;
    for (std::size_t i = 0; i < 8; ++i)
        cases.push_back({"magic byte " + std::to_string(i) + " flipped",
                         [i](std::string& b, const Layout&) { b[i] = static_cast<char>(b[i] ^ 0x20); },
                         Error::notASnapshot()});
    // The error carries the version found in the file, so each number expects its own error.
    // Version 1 is the one accepted.
    for (std::uint32_t version : {0u, 2u, 0xFFFFFFFFu})
        cases.push_back({"version " + std::to_string(version),
                         [version](std::string& b, const Layout&) { putLE<std::uint32_t>(b, 8, version); },
                         Error::unsupportedVersion(version)});
    // All three sizes in the header are 64-bit: the node count at 16, the names length at 24 and
    // the metadata length at 32.
    auto setHeader = [&](std::string what, std::size_t at, std::uint64_t value, Error expected) {
        cases.push_back(
            {what, [at, value](std::string& b, const Layout&) { putLE<std::uint64_t>(b, at, value); }, expected});
    };
    const std::uint64_t size = good.size();
    // With freeable sizes a node takes 48 bytes over all columns, so size / 48 + 1 nodes need more
    // bytes than the whole file has.
    setHeader("node count beyond the file", 16, size / 48 + 1, Error::truncated());
    setHeader("node count 2^40", 16, std::uint64_t{1} << 40, Error::truncated());
    // 2^60 nodes of 48 bytes are 3 * 2^64 bytes, which wraps to 0 in 64 bits. A check that
    // multiplied without guarding against overflow would find that this fits.
    setHeader("node count whose bytes overflow", 16, std::uint64_t{1} << 60, Error::truncated());
    setHeader("node count at the top", 16, ~std::uint64_t{0}, Error::truncated());
    setHeader("names length beyond the file", 24, size + 1, Error::truncated());
    setHeader("names length at the top", 24, ~std::uint64_t{0}, Error::truncated());
    setHeader("metadata length beyond the file", 32, size + 1, Error::truncated());
    setHeader("metadata length at the top", 32, ~std::uint64_t{0}, Error::truncated());
    // No nodes need no space, so the file is long enough and the refusal comes from the later
    // check on the columns.
    setHeader("node count 0", 16, 0, Error::corrupt("column lengths"));
    setHeader("metadata length 0", 32, 0, Error::corrupt("scan info"));
    // The JSON loses its closing brace and no longer parses.
    cases.push_back({"metadata length one short",
                     [](std::string& b, const Layout& l) { putLE<std::uint64_t>(b, 32, l.metadataLength - 1); },
                     Error::corrupt("scan info")});
    // Padding is at most 15 bytes, so 17 more always passes the end of the file. Here the length
    // becomes 32 where only 16 bytes follow the start of the names; adding 1 would still have
    // fitted, by reaching into the padding.
    cases.push_back({"names length past the end of the file's names",
                     [](std::string& b, const Layout& l) { putLE<std::uint64_t>(b, 24, l.namesLength + 17); },
                     Error::truncated()});
    cases.push_back({"a foreign file of any length",
                     [](std::string& b, const Layout&) {
                         // Only the first byte is wrong and the file is longer than before, so the
                         // refusal rests on the magic and not on the size.
                         b[0] = '{';
                         b += std::string(4096, ' ');
                     },
                     Error::notASnapshot()});
    cases.push_back({"a 47-byte file that starts with the magic", [](std::string& b, const Layout&) { b.resize(47); },
                     Error::notASnapshot()});
    runBadCases(good, cases);
}

TEST(SnapshotFileTest, DamagedScanInfoIsCorrupt) {
    TempFolder folder;
    const std::string good = sampleBytes(folder, true);
    std::vector<BadCase> cases;
    auto jsonByte = [&](std::string what, std::uint64_t offset, char value) {
        cases.push_back({what, [offset, value](std::string& b, const Layout&) { b[48 + offset] = value; },
                         Error::corrupt("scan info")});
    };
    jsonByte("opening brace", 0, 'x');
    // Offset 0 is the brace and 1 the quote, so 2 is the first letter of the first key. The text
    // stays valid JSON, but the key is no longer the one expected.
    jsonByte("a key's letter", 2, 'K');
    // The byte 0xFF occurs nowhere in valid UTF-8.
    jsonByte("invalid UTF-8", 3, '\xFF');
    cases.push_back({"the JSON block is not a scan info, and the columns are cut short",
                     [](std::string& b, const Layout& l) {
                         // The file has two faults, and the expected error shows that the scan
                         // info is judged before the columns are found to be short.
                         b[48] = '[';
                         b[48 + l.metadataLength - 1] = ']';
                         b.resize(l.parents + 8);
                         // The header's sizes still pass: the node count and names fit the file.
                         putLE<std::uint64_t>(b, 16, 1);
                         putLE<std::uint64_t>(b, 24, 1);
                     },
                     Error::corrupt("scan info")});
    runBadCases(good, cases);
}

TEST(SnapshotFileTest, TheChecksInStretchesFindTheFaultOfTheLowestNode) {
    // The sample's shape: parents {none,0,0,0,1,1,4}, first children {1,4,0,0,6,0,0}, counts
    // {3,2,0,0,1,0,0}; checked in stretches of one node each (on several threads) and whole.
    NodeTable::Columns good;
    // Children of a node lie next to each other: node 0 has nodes 1 to 3, node 1 has 4 and 5, node
    // 4 has 6. Each parent comes before its children, and the counts add up to 6, one less than
    // the number of nodes.
    good.parents = {NodeID::none.value, 0, 0, 0, 1, 1, 4};
    good.firstChildren = {1, 4, 0, 0, 6, 0, 0};
    good.childCounts = {3, 2, 0, 0, 1, 0, 0};
    good.nameOffsets = {0, 1, 2, 3, 4, 5, 6};
    good.nameLengths = {1, 1, 1, 1, 1, 1, 1};
    good.kinds = {2, 2, 1, 1, 2, 1, 1};
    good.flagBits.assign(7, 0);
    good.allocatedSizes.assign(7, 0);
    good.logicalSizes.assign(7, 0);
    good.modifiedTimes.assign(7, 0);
    good.names = {'r', 'a', 'b', 'c', 'd', 'e', 'f'};
    struct Case {
        const char* what;
        std::function<void(NodeTable::Columns&)> damage;
        // Empty for a sound table, otherwise the text that names the failed check.
        std::optional<std::string> fault;
    };
    const std::vector<Case> cases = {
        {"sound", [](NodeTable::Columns&) {}, std::nullopt},
        {"a kind in the last stretch", [](NodeTable::Columns& c) { c.kinds[6] = 9; }, "node kind"},
        {"names in a middle stretch", [](NodeTable::Columns& c) { c.nameLengths[3] = 9; }, "names"},
        {"the lower of two faults in different stretches",
         [](NodeTable::Columns& c) {
             // Node 5 has a bad kind and node 2 a parent that comes after it. Node 2 must win even
             // if the stretch holding node 5 finishes first, so the answer doesn't depend on how
             // threads are timed.
             c.kinds[5] = 0;
             c.parents[2] = 3;
         },
         "parent order"},
        {"child counts over every stretch before any node's fault",
         [](NodeTable::Columns& c) {
             // The counts now add up to 7 where 6 is right. This is reported although node 1 has a
             // fault of its own, because the total is checked ahead of the single nodes.
             c.childCounts[6] = 1;
             c.kinds[1] = 0;
         },
         "child counts"},
        {"a column of another length", [](NodeTable::Columns& c) { c.modifiedTimes.push_back(0); }, "column lengths"},
    };
    for (const auto& c : cases) {
        auto columns = good;
        c.damage(columns);
        // The second argument is the number of nodes in a stretch: 1 splits the table into seven,
        // a million keeps it whole. Both must give the same answer.
        EXPECT_EQ(detail::structuralFault(columns, 1), c.fault) << c.what;
        EXPECT_EQ(detail::structuralFault(columns, 1'000'000), c.fault) << c.what;
    }
}

TEST(SnapshotFileTest, BrokenTableStructureIsCorrupt) {
    TempFolder folder;
    for (bool freeable : {true, false}) {
        const std::string good = sampleBytes(folder, freeable);
        // The sample: parents {none,0,0,0,1,1,4}, first children {1,4,0,0,6,0,0}, counts {3,2,0,0,1,0,0}.
        auto u32 = [](std::uint64_t Layout::*column, std::size_t i, std::uint32_t value) {
            return [=](std::string& b, const Layout& l) { putLE<std::uint32_t>(b, l.*column + 4 * i, value); };
        };
        auto u16 = [](std::uint64_t Layout::*column, std::size_t i, std::uint16_t value) {
            return [=](std::string& b, const Layout& l) { putLE<std::uint16_t>(b, l.*column + 2 * i, value); };
        };
        auto u8 = [](std::uint64_t Layout::*column, std::size_t i, std::uint8_t value) {
            return [=](std::string& b, const Layout& l) { b[l.*column + i] = static_cast<char>(value); };
        };
        // Counts must add up to 6; the wrapping case adds up to 2^32 + 5. Node 4 with first child
        // 7 and count 1 would end at 8 in a table of 7. Giving node 6 the parent 2 keeps the
        // order, but node 2 has no children, so the link fails. Moving node 1's first child to 5
        // gives the range 5 to 6, which fits the table but leaves out node 4, whose parent is node
        // 1.
        const std::vector<BadCase> cases = {
            {"root's parent is 0", u32(&Layout::parents, 0, 0), Error::corrupt("root")},
            {"root's parent is 1", u32(&Layout::parents, 0, 1), Error::corrupt("root")},
            {"child counts one too many", u32(&Layout::childCounts, 3, 1), Error::corrupt("child counts")},
            {"child counts one too few", u32(&Layout::childCounts, 4, 0), Error::corrupt("child counts")},
            {"child counts that wrap in 32 bits", u32(&Layout::childCounts, 2, 0xFFFFFFFFu),
             Error::corrupt("child counts")},
            {"kind 0", u8(&Layout::kinds, 3, 0), Error::corrupt("node kind")},
            {"kind 5", u8(&Layout::kinds, 6, 5), Error::corrupt("node kind")},
            {"root kind 255", u8(&Layout::kinds, 0, 255), Error::corrupt("node kind")},
            {"name offset at the end", u32(&Layout::nameOffsets, 2, 18), Error::corrupt("names")},
            {"name offset at the top", u32(&Layout::nameOffsets, 2, 0xFFFFFFFFu), Error::corrupt("names")},
            {"name length too long", u16(&Layout::nameLengths, 5, 0xFFFF), Error::corrupt("names")},
            {"first child beyond the table", u32(&Layout::firstChildren, 5, 8), Error::corrupt("children")},
            {"first child at the top", u32(&Layout::firstChildren, 3, 0xFFFFFFFFu), Error::corrupt("children")},
            {"child range past the end", u32(&Layout::firstChildren, 4, 7), Error::corrupt("children")},
            {"a parent that is the node itself", u32(&Layout::parents, 5, 5), Error::corrupt("parent order")},
            {"a parent after the node", u32(&Layout::parents, 5, 6), Error::corrupt("parent order")},
            {"a parent of none", u32(&Layout::parents, 2, 0xFFFFFFFFu), Error::corrupt("parent order")},
            {"a node outside its parent's range", u32(&Layout::parents, 6, 2), Error::corrupt("parent links")},
            {"a parent whose range is elsewhere", u32(&Layout::firstChildren, 1, 5), Error::corrupt("parent links")},
            {"the first failing check decides: root before kind",
             [&](std::string& b, const Layout& l) {
                 // The helpers return a function that is applied at once. The kind is damaged
                 // before the root, so the order of the damage can't explain why the root is
                 // reported.
                 u8(&Layout::kinds, 1, 0)(b, l);
                 u32(&Layout::parents, 0, 0)(b, l);
             },
             Error::corrupt("root")},
            {"the first failing node decides: names at node 1 before kind at node 2",
             [&](std::string& b, const Layout& l) {
                 u8(&Layout::kinds, 2, 9)(b, l);
                 u16(&Layout::nameLengths, 1, 0xFFFF)(b, l);
             },
             Error::corrupt("names")},
        };
        runBadCases(good, cases);
    }
}

TEST(SnapshotFileTest, AnIssueOutsideTheTableIsCorruptScanInfo) {
    TempFolder folder;
    const std::string path = folder.file("issue.scan");
    // The table has nodes 0 to 6, so 7 is the first number outside it; the other two are the
    // highest 32-bit values, the last of them the one that stands for no node.
    for (std::uint32_t node : {7u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        DiskScan scan = sampleScan();
        scan.info.issues.push_back(ScanIssue{NodeID(node), ScanIssue::Reason::readError, 5});
        // Saving accepts such an issue; the check against the table happens on loading.
        ASSERT_TRUE(SnapshotFile::write(scan, path));
        auto result = SnapshotFile::read(path);
        ASSERT_FALSE(result) << node;
        EXPECT_EQ(result.error(), Error::corrupt("scan info")) << node;
    }
    DiskScan edge = sampleScan();
    // Node 6 is the last one in the table, so this issue sits just inside the limit and must load.
    edge.info.issues.push_back(ScanIssue{NodeID(6), ScanIssue::Reason::readError, 5});
    ASSERT_TRUE(SnapshotFile::write(edge, path));
    EXPECT_TRUE(SnapshotFile::read(path));
}

TEST(SnapshotFileTest, ANodeCountBeyondThirtyTwoBitsIsRefusedWithoutReadingTheColumns) {
    // A sparse file large enough for 2^32 nodes: the header's sizes fit the file, but no table
    // can hold that many nodes.
    TempFolder folder;
    const std::string good = sampleBytes(folder, false);
    std::string bytes = good;
    const std::uint64_t n = std::uint64_t{1} << 32;
    putLE<std::uint64_t>(bytes, 16, n);
    const std::string path = folder.file("huge.scan");
    writeBytes(path, bytes);
    // Without freeable sizes a node takes 40 bytes, so the file becomes 160 GiB plus 4 KiB, which
    // leaves room for header, JSON, padding and names. The added length is a hole that takes no
    // space where the file system supports it; elsewhere truncate may fail and the test is
    // skipped.
    if (::truncate(path.c_str(), static_cast<off_t>(n * 40 + 4096)) != 0) GTEST_SKIP() << "no sparse files here";
    auto result = SnapshotFile::read(path);
    ASSERT_FALSE(result);
    // The expected error is about the count, not about missing data, although hardly any of the
    // file is really stored: the limit on the number of nodes is judged first.
    EXPECT_EQ(result.error(), Error::corrupt("column lengths"));
}

TEST(SnapshotFileTest, AHeaderClaimingMoreThanTheFileStoresIsRefusedBeforeAllocating) {
    // 4 KiB stored, 40 million nodes claimed: the file's length holds them, as holes.
    TempFolder folder;
    std::string bytes = sampleBytes(folder, false);
    const std::uint64_t n = 40'000'000;
    putLE<std::uint64_t>(bytes, 16, n);
    const std::string path = folder.file("sparse.scan");
    writeBytes(path, bytes);
    // The length becomes about 1.6 GB, enough for every column, so comparing the header with the
    // file's length alone would accept it.
    if (::truncate(path.c_str(), static_cast<off_t>(n * 40 + 4096)) != 0) GTEST_SKIP() << "no sparse files here";
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // st_blocks counts units of 512 bytes. The test goes on only if less than a 64th of the
    // length, about 25 MB, is really stored; on a file system that fills holes the claim would be
    // true and there would be nothing to refuse.
    if (status.st_blocks * 512 >= status.st_size / 64) GTEST_SKIP() << "this file system stores no holes";
    auto result = SnapshotFile::read(path);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Error::truncated());
}

TEST(SnapshotFileTest, APipeOrALinkIsNotASnapshotAndNeverWaitedOn) {
    TempFolder folder;
    const std::string pipe = folder.file("pipe.scan");
    // Opening a pipe for reading normally blocks until someone opens it for writing. No one does
    // here, so a reader that waited would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto fromPipe = SnapshotFile::read(pipe);  // returns at once: nothing writes to the pipe
    ASSERT_FALSE(fromPipe);
    EXPECT_EQ(fromPipe.error(), Error::notASnapshot());

    const std::string real = folder.file("real.scan");
    ASSERT_TRUE(SnapshotFile::write(sampleScan(), real));
    const std::string link = folder.file("link.scan");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    auto fromLink = SnapshotFile::read(link);
    ASSERT_FALSE(fromLink);
    // The link points to a valid snapshot, so the refusal is due to the link alone. ELOOP is what
    // open gives when told not to follow a link in the last part of the path.
    EXPECT_EQ(fromLink.error(), Error::fileAccess("open", {"open", link, ELOOP}));
}

TEST(SnapshotFileTest, SavingNeverWritesThroughALinkPlantedInTheFolder) {
    TempFolder folder;
    const std::string victim = folder.file("victim");
    writeBytes(victim, "keep me");
    const std::string path = folder.file("last.scan");
    // Links at the names a save could pick, as far as anyone can tell them in advance.
    ASSERT_EQ(::symlink(victim.c_str(), folder.file(".last.scan.XXXXXXXXXX").c_str()), 0);
    // If the save opened one of these names without insisting on a new file, it would follow the
    // link and overwrite the victim's contents.
    ASSERT_EQ(::symlink(victim.c_str(), (path + ".partial").c_str()), 0);
    ASSERT_TRUE(SnapshotFile::write(sampleScan(), path));
    EXPECT_EQ(readBytes(victim), "keep me");
    EXPECT_TRUE(SnapshotFile::read(path));
    struct stat status {};
    // lstat looks at the path itself, where stat would follow a link and report a regular file in
    // either case.
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
}

TEST(SnapshotFileTest, AFolderIsNotASnapshot) {
    TempFolder folder;
    auto result = SnapshotFile::read(folder.path());
    ASSERT_FALSE(result);
    // Reading a folder's size gives less than a header, or the read fails: never a scan.
    EXPECT_TRUE(result.error() == Error::notASnapshot() || result.error() == Error::truncated())
        << result.error().description();
}

}  // namespace
}  // namespace node_model
