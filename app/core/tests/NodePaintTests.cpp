/*
 * Tests how each node of a scan gets its two colour keys, one for file kind and one for rule
 * safety. Files get a kind from their extension, some folders get a fixed kind from their name or
 * place and pass it to everything below, and other folders take the kind that holds the most bytes
 * inside them. Safety keys come from the rule item that covers a node. The helpers build a
 * document with painting switched on and read the keys back by path; the two name functions are
 * also tested directly.
 */
#include <gtest/gtest.h>

#include "app/core/NodePaint.h"
#include "app/testing/TestKit.h"
#include "rules/tests/TestSupport.h"

namespace app {
namespace {

using rules::Rule;
using rules::testing::Entry;
using rules::testing::file;
using rules::testing::makeRule;

// Handing makeNodePaint to the test kit as the paint step runs the real painting on the finished
// document, so the tests read the same keys the map would.
ScanDocument paintedDocument(const std::string& root, const std::vector<Entry>& entries, std::vector<Rule> rules = {}) {
    return testing::documentOf(root, entries, std::move(rules), {.paint = makeNodePaint});
}

// The stored key is the raw number of the kind, so the cast is valid as long as painting writes
// FileKind values.
FileKind kindAt(const ScanDocument& document, const std::string& path) {
    return static_cast<FileKind>(document.paint.kinds.key(testing::nodeAt(document, path)));
}

SafetyKey safetyAt(const ScanDocument& document, const std::string& path) {
    auto node = document.scan.tree.nodeAtPath(path);
    // A path that does not exist is recorded as a failure and the root is read in its place, so
    // the remaining cases still run and no empty optional is dereferenced.
    EXPECT_TRUE(node.has_value()) << path;
    return static_cast<SafetyKey>(document.paint.safety.key(node.value_or(NodeID::root)));
}

TEST(NodePaint, KindOfAFileByItsExtension) {
    // The part after the last dot decides, so archive.tar.gz is judged by gz, and upper case does
    // not matter. A leading dot starts no extension, and a final dot leaves none. Length is
    // counted in bytes: the 11 of swiftmodule are accepted, the 14 of swiftinterface are not.
    const std::vector<std::pair<std::string, FileKind>> cases = {
        {"archive.tar.gz", FileKind::archive},
        {"Movie.MOV", FileKind::video},
        {".bashrc", FileKind::other},
        {"README", FileKind::other},
        {"name.", FileKind::other},
        {"x.abcdefghijklmn", FileKind::other},  // 14 bytes
        {"x.swiftinterface", FileKind::other},  // 14 bytes: past the limit although listed
        {"x.swiftmodule", FileKind::developer},
        {"x.sparseimage", FileKind::archive},
        {"k.\u212Aey", FileKind::document},  // the Kelvin sign lower-cases to k
        {"photo.JPEG", FileKind::image},
        {"song.Flac", FileKind::audio},
        {"notes.md", FileKind::document},
        {"lib.so", FileKind::developer},
        {"odd.\xff", FileKind::other},
        {"model.gguf", FileKind::developer},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(kindForExtension(name), kind) << name;
}

TEST(NodePaint, KindOfAFolderByItsName) {
    // Folder names are matched with their case, unlike file extensions: Tool.APP gets nothing
    // where Safari.app is an app. A leading dot does count here, so .app matches, and a final dot
    // is ignored. An empty result means that the folder's contents decide.
    const std::vector<std::pair<std::string, std::optional<FileKind>>> cases = {
        {"Library.photoslibrary", FileKind::image},
        {"Safari.app", FileKind::app},
        {".app", FileKind::app},
        {"Tool.APP", std::nullopt},
        {"node_modules", FileKind::developer},
        {"Build", std::nullopt},
        {"build", FileKind::developer},
        {"App.dSYM", FileKind::developer},
        {"App.dsym", std::nullopt},
        {"disk.sparsebundle", FileKind::archive},
        {"a.b.app.", FileKind::app},
        {"Documents", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(folderKind(name), kind) << name;
}

TEST(NodePaint, FoldersTakeFixedOrVotedKinds) {
    // The sizes are the votes. Each folder is set up so that one rule decides it: a fixed name,
    // the larger total, a tie, or no usable vote at all.
    const auto document = paintedDocument("/Users/bob", {
                                                            file("Pictures/My.photoslibrary/db/x.sqlite", 5),
                                                            file("Apps/Tool.app/Contents/MacOS/tool", 5),
                                                            file("code/node_modules/a/index.js", 1),
                                                            file("code/node_modules/a/readme.txt", 100),
                                                            file("Other/Tool.APP/clip.mov", 9),
                                                            file("Other/Tool.APP/doc.pdf", 3),
                                                            file("Other/Build/out.zip", 4),
                                                            file("Empty/a.txt", 0),
                                                            file("Empty/b", 7),
                                                            file("Tie/a.mp3", 5),
                                                            file("Tie/b.pdf", 5),
                                                            file("Mixed/small.mp3", 1),
                                                            file("Mixed/big.bin", 10),
                                                        });
    // A fixed folder overrides its files, so readme.txt in node_modules is developer and not
    // document. Tool.APP is not fixed because of its case: 9 bytes of video beat 3 of document,
    // and doc.pdf keeps its own kind.
    const std::vector<std::pair<std::string, FileKind>> cases = {
        {"/Users/bob/Pictures/My.photoslibrary", FileKind::image},
        {"/Users/bob/Pictures/My.photoslibrary/db/x.sqlite", FileKind::image},
        {"/Users/bob/Pictures", FileKind::image},
        {"/Users/bob/Apps/Tool.app/Contents/MacOS/tool", FileKind::app},
        {"/Users/bob/code/node_modules/a/readme.txt", FileKind::developer},
        {"/Users/bob/code", FileKind::developer},
        {"/Users/bob/Other/Tool.APP", FileKind::video},
        {"/Users/bob/Other/Tool.APP/doc.pdf", FileKind::document},
        {"/Users/bob/Other/Build", FileKind::archive},
        {"/Users/bob/Empty", FileKind::other},   // a.txt has size 0, b has no kind
        {"/Users/bob/Tie", FileKind::document},  // equal sizes: the higher node wins
        {"/Users/bob/Mixed", FileKind::developer},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(kindAt(document, path), kind) << path;
}

TEST(NodePaint, SystemFoldersOfAWholeDiskScan) {
    const std::vector<Entry> entries = {
        file("usr/lib/libc.so", 5),
        file("usr/share/doc/x.pdf", 1),
        file("usr/local/bin/tool.py", 3),
        file("usr/local/share/film.mkv", 9),
        file("System/Library/a.png", 1),
        file("System/Volumes/Data/b.mp3", 2),
        file("private/var/vm/swapfile", 2),
        file("bin/ls", 1),
        file("home/x.pdf", 1),
        // This system's own folders.
        file("lib/x86_64-linux-gnu/libz.so", 1),
        file("lib64/ld-linux.so", 1),
        file("boot/initrd.img", 1),
        file("etc/fonts/fonts.pdf", 1),
        file("var/lib/dpkg/status", 1),
        file("var/tmp/film.mkv", 1),
    };
    // Scanning the root of the disk is what switches on marking by place; the same entries are
    // painted again below another root to show the difference.
    const auto disk = paintedDocument("/", entries);
    // Some folders inside a system place are excepted. /usr is system, but /usr/local goes by its
    // contents, where 9 bytes of video beat 3 of developer; /System/Volumes/Data likewise leaves
    // the system kind of its parent.
    const std::vector<std::pair<std::string, FileKind>> cases = {
        {"/usr", FileKind::macOS},
        {"/usr/lib/libc.so", FileKind::macOS},
        {"/usr/share/doc/x.pdf", FileKind::macOS},
        {"/usr/local", FileKind::video},
        {"/usr/local/bin/tool.py", FileKind::developer},
        {"/usr/local/share/film.mkv", FileKind::video},
        {"/System/Library/a.png", FileKind::macOS},
        {"/System/Volumes", FileKind::macOS},
        {"/System/Volumes/Data", FileKind::audio},
        {"/System/Volumes/Data/b.mp3", FileKind::audio},
        {"/private/var/vm/swapfile", FileKind::macOS},
        {"/private/var", FileKind::macOS},
        {"/bin/ls", FileKind::macOS},
        {"/home/x.pdf", FileKind::document},
        {"/lib/x86_64-linux-gnu/libz.so", FileKind::macOS},
        {"/lib64", FileKind::macOS},
        {"/boot/initrd.img", FileKind::macOS},
        {"/etc/fonts/fonts.pdf", FileKind::macOS},
        {"/var/lib", FileKind::macOS},
        {"/var/lib/dpkg/status", FileKind::macOS},
        {"/var/tmp/film.mkv", FileKind::video},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(kindAt(disk, path), kind) << path;
    // Any other root marks nothing by place.
    const auto folder = paintedDocument("/mnt", entries);
    // Below /mnt the same file is judged by its extension alone, so the library becomes developer.
    EXPECT_EQ(kindAt(folder, "/mnt/usr/lib/libc.so"), FileKind::developer);
    EXPECT_EQ(kindAt(folder, "/mnt/usr/share/doc/x.pdf"), FileKind::document);
    // Lists in ascending order the kinds that were really painted. The image kind, 2, is missing
    // even though a .png was scanned, because that file lies in a system folder and was painted as
    // system.
    EXPECT_EQ(disk.paint.presentKinds, (std::vector<std::uint8_t>{1, 3, 4, 5, 8}));
}

TEST(NodePaint, SafetyKeysFromCoveringItems) {
    auto caches = makeRule("caches", {"~/Library/Caches"}, Rule::Safety::caveat);
    auto inner = makeRule("inner", {"~/Library/Caches/Inner"}, Rule::Safety::review);
    // Claims the same folder as the rule before it, so the test also has two items competing on
    // one node inside a third, wider one.
    auto managed = makeRule("managed", {"~/Library/Caches/Inner"}, Rule::Safety::managed);
    const auto document = paintedDocument(
        "/Users/bob", {file("Library/Caches/a", 1), file("Library/Caches/Inner/b", 1), file("Documents/c", 1)},
        {caches, inner, managed});
    // The nearest covering item wins: Inner and its file take review from their own folder and not
    // caveat from Caches above. Nodes without a covering item stay unexplained.
    const std::vector<std::pair<std::string, SafetyKey>> cases = {
        {"/Users/bob", SafetyKey::unexplained},
        {"/Users/bob/Documents/c", SafetyKey::unexplained},
        {"/Users/bob/Library/Caches", SafetyKey::caveat},
        {"/Users/bob/Library/Caches/a", SafetyKey::caveat},
        {"/Users/bob/Library/Caches/Inner", SafetyKey::review},
        {"/Users/bob/Library/Caches/Inner/b", SafetyKey::review},
    };
    for (const auto& [path, key] : cases) EXPECT_EQ(safetyAt(document, path), key) << path;
    // Managed, key 4, is absent because its item lost to the other one on the same folder. The
    // list reflects keys that were painted, not rules that matched.
    EXPECT_EQ(document.paint.presentSafety, (std::vector<std::uint8_t>{0, 2, 3}));
}

TEST(NodePaint, TheFirstOfTwoItemsOnANodeDecides) {
    // Two items on one node: the earlier in analysis order decides.
    const auto document = paintedDocument("/Users/bob", {file("Library/Logs/x", 1)},
                                          {makeRule("safe", {"~/Library/Logs"}, Rule::Safety::safe),
                                           makeRule("managed", {"~/Library/Logs"}, Rule::Safety::managed)});
    const auto node = *document.scan.tree.nodeAtPath("/Users/bob/Library/Logs");
    // The safeties are collected from the analysis itself, so the test does not assume in which
    // order it puts two items on the same node.
    std::vector<int> safeties;
    for (const auto& item : document.analysis.items())
        if (item.node == node) safeties.push_back(static_cast<int>(item.rule->safety));
    // Calling front() on an empty vector is undefined behaviour, so the test has to stop here if
    // the rules gave no item.
    ASSERT_FALSE(safeties.empty());
    // Key 0 is reserved for unexplained nodes, so a rule's safety value is shifted up by one: a
    // safety of 0 is stored as key 1.
    EXPECT_EQ(static_cast<int>(safetyAt(document, "/Users/bob/Library/Logs")), safeties.front() + 1);
    // The file inside must follow the same winner as its folder.
    EXPECT_EQ(safetyAt(document, "/Users/bob/Library/Logs/x"), safetyAt(document, "/Users/bob/Library/Logs"));
}

}  // namespace
}  // namespace app
