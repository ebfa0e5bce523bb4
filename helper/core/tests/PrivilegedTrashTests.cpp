/*
 * Runs moves into a user's Trash, put backs and erases against real files owned by root and by
 * test users, and checks owners, modes, contents and the journal afterwards. A RootWorld supplies
 * the home, the system cache folder and the record folder; trash() acts on them for one caller,
 * and MovedItems reads the journal back from the same record folder. A step hook called in the
 * middle of an operation lets a test swap files, break the journal, stop a thread or kill the
 * process at a named point. After a kill, settling the open intents has to leave the item in one
 * place with a journal that agrees. The last tests send the same requests through HelperService as
 * encoded frames, to check raw byte names and locking between callers.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <future>
#include <latch>
#include <sstream>
#include <thread>

#include "helper-protocol/HelperWire.h"
#include "helper/core/HelperService.h"
#include "helper/core/PrivilegedTrash.h"
#include "helper/core/tests/RootFixture.h"
#include "rules/Denylist.h"
#include "rules/PathContext.h"
#include "support/testing/InMountNamespace.h"

namespace {

using namespace helper::testing;
using cleanup::CleanupProblem;
using cleanup::PutBackOutcome;
using helper::MovedItems;
using helper::PrivilegedTrash;
using helper_protocol::HelperFailure;
using helper_protocol::MoveRequest;
using node_model::NodeKind;

// Expected details are built with strerror, so the ELOOP and ENOTDIR cases hold whatever wording
// the C library uses.
std::string message(int error) {
    return std::strerror(error);
}

// A file that can't be opened gives an empty string, not an error, so a comparison with non-empty
// text also proves that the file is there.
std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The plain successful move, checked from four sides: where the item landed, who owns what, the
// trashinfo record and the journal entry.
TEST(PrivilegedTrash, MovesIntoTheCallersDesktopTrash) {
    RootWorld world;
    const std::string item = world.cacheFolder("thing");
    auto result = world.trash().move({item, NodeKind::directory, "test.cache"});
    ASSERT_TRUE(result) << result.error().detail.value_or("");
    EXPECT_EQ(result->trashPath, world.files() + "/thing");
    EXPECT_FALSE(exists(item));
    EXPECT_TRUE(exists(world.files() + "/thing/inner/b"));
    // The item keeps its owner; the Trash folders and the record are the caller's.
    EXPECT_EQ(ownerOf(world.files() + "/thing"), 0u);
    // A fresh world has no .local, so the move makes these folders itself while running as root.
    // They must end up the caller's, or the user could not manage their own Trash.
    for (const auto& folder : {world.home + "/.local", world.home + "/.local/share", world.files(), world.info()})
        EXPECT_EQ(ownerOf(folder), testUser) << folder;
    EXPECT_EQ(modeOf(world.home + "/.local/share/Trash"), 0700u);
    const std::string info = world.info() + "/thing.trashinfo";
    EXPECT_EQ(ownerOf(info), testUser);
    // rfind with position 0 matches only at the start, so this is a prefix test. The date after
    // the last equals sign differs from run to run and is left unchecked.
    EXPECT_EQ(fileContents(info).rfind("[Trash Info]\nPath=" + item + "\nDeletionDate=", 0), 0u) << fileContents(info);
    // The staging folder is root's alone, and empty again.
    const std::string staging = world.home + "/.local/share/Trash/" + PrivilegedTrash::stagingName;
    EXPECT_EQ(ownerOf(staging), 0u);
    EXPECT_EQ(modeOf(staging), 0700u);
    EXPECT_TRUE(std::filesystem::is_empty(staging));
    // Recorded with the full identity, the owner and the folder.
    auto outstanding = MovedItems(world.record).outstanding(testUser);
    ASSERT_EQ(outstanding.size(), 1u);
    // The map is keyed by the path in the Trash; the entry's own path is the place the item came
    // from.
    const auto& entry = outstanding.begin()->second;
    EXPECT_EQ(entry.path, item);
    EXPECT_EQ(entry.ruleID, "test.cache");
    EXPECT_EQ(entry.identity, result->identity);
    // The identity is optional in an entry, so it has to be present before the kind is read
    // through it.
    ASSERT_TRUE(entry.identity);
    EXPECT_EQ(entry.identity->kind, cleanup::FileKind::directory);
    EXPECT_EQ(entry.owner, 0u);
    // Putting back needs the identity of the old folder as well: an entry without a parent is
    // refused.
    EXPECT_TRUE(entry.parent);
    EXPECT_TRUE(MovedItems(world.record).openIntents().empty());
}

// When a name is taken, a number starting at 2 is added before the extension, as in "report
// 2.pdf". A name without an extension, or one whose only dot is the leading one, gets it at the
// end: "Makefile 2", ".hidden 2".
TEST(PrivilegedTrash, NamesInTheTrash) {
    RootWorld world;
    std::vector<std::string> landed;
    for (int i = 0; i < 3; ++i) {
        // The previous round moved the file away, so the same name can be made again in the cache
        // folder and collides only in the Trash.
        auto result = world.trash().move({world.cacheFile("report.pdf"), NodeKind::file, "test.cache"});
        ASSERT_TRUE(result) << result.error().detail.value_or("");
        landed.push_back(result->trashPath);
    }
    for (const char* name : {"Makefile", ".hidden"}) {
        for (int i = 0; i < 2; ++i) {
            auto result = world.trash().move({world.cacheFile(name), NodeKind::file, "test.cache"});
            ASSERT_TRUE(result) << result.error().detail.value_or("");
            landed.push_back(result->trashPath);
        }
    }
    const std::string f = world.files() + "/";
    EXPECT_EQ(landed, (std::vector<std::string>{f + "report.pdf", f + "report 2.pdf", f + "report 3.pdf",
                                                f + "Makefile", f + "Makefile 2", f + ".hidden", f + ".hidden 2"}));
}

// Each row spoils one thing and expects an exact problem and detail. A refused move must also
// leave no outstanding entry, since such an entry would offer a put back of something that never
// left.
TEST(PrivilegedTrash, RefusalsOfTheMove) {
    struct Case {
        const char* name;
        // Prepares the world and returns the request to send, so a row can build its path from the
        // folders of that world.
        std::function<MoveRequest(RootWorld&)> arrange;
        HelperFailure failure;
    };
    const std::vector<Case> cases{
        {"home of another user",
         [](RootWorld& w) {
             (void)::chown(w.home.c_str(), otherUser, otherUser);
             return MoveRequest{w.cacheFile("x"), NodeKind::file, "test.cache"};
         },
         {CleanupProblem::failed, false, "the home folder isn't the caller's"}},
        {"Trash of another user",
         [](RootWorld& w) {
             // The folders above are given to the caller, which leaves the owner of the Trash
             // itself as the only reason to refuse.
             std::filesystem::create_directories(w.home + "/.local/share/Trash");
             (void)::chown((w.home + "/.local").c_str(), testUser, testUser);
             (void)::chown((w.home + "/.local/share").c_str(), testUser, testUser);
             (void)::chown((w.home + "/.local/share/Trash").c_str(), otherUser, otherUser);
             return MoveRequest{w.cacheFile("x"), NodeKind::file, "test.cache"};
         },
         {CleanupProblem::failed, false, "the Trash isn't the caller's own folder"}},
        {"Trash that is a link",
         [](RootWorld& w) {
             std::filesystem::create_directories(w.home + "/.local/share");
             // The target is a real folder, so following the link would work. The expected ELOOP
             // shows that the Trash is opened without following a link in its last part, which
             // keeps root from filing items wherever the link points.
             std::filesystem::create_directories(w.root + "/elsewhere");
             (void)::symlink((w.root + "/elsewhere").c_str(), (w.home + "/.local/share/Trash").c_str());
             (void)::chown((w.home + "/.local").c_str(), testUser, testUser);
             (void)::chown((w.home + "/.local/share").c_str(), testUser, testUser);
             return MoveRequest{w.cacheFile("x"), NodeKind::file, "test.cache"};
         },
         {CleanupProblem::changed, false, "couldn't open the Trash: " + message(ELOOP)}},
        {"Trash that is a file",
         [](RootWorld& w) {
             std::filesystem::create_directories(w.home + "/.local/share");
             // A plain file where a folder is expected gives ENOTDIR, which is reported as
             // missing, while the link above with its ELOOP is reported as changed.
             writeFile(w.home + "/.local/share/Trash");
             (void)::chown((w.home + "/.local").c_str(), testUser, testUser);
             (void)::chown((w.home + "/.local/share").c_str(), testUser, testUser);
             return MoveRequest{w.cacheFile("x"), NodeKind::file, "test.cache"};
         },
         {CleanupProblem::missing, false, "couldn't open the Trash: " + message(ENOTDIR)}},
        {"spelled otherwise than the disk",
         [](RootWorld& w) {
             // The disk holds "Report" and the request says "report": a difference in case alone
             // is enough to refuse.
             w.cacheFile("Report");
             return MoveRequest{w.system + "/cache/report", NodeKind::file, "test.cache"};
         },
         {CleanupProblem::changed, false, "not written as the disk names it"}},
        {"gone",
         [](RootWorld& w) {
             // Nothing is created here. An absent item gets the same answer as a misspelled one,
             // because the disk has no such name to compare with.
             return MoveRequest{w.system + "/cache/gone", NodeKind::file, "test.cache"};
         },
         {CleanupProblem::changed, false, "not written as the disk names it"}},
        {"through a link",
         [](RootWorld& w) {
             w.cacheFile("real");
             (void)::symlink((w.system + "/cache").c_str(), (w.system + "/cache/link").c_str());
             // The link points back at the cache folder, so this path does reach the file "real".
             // It is refused for its spelling, which passes through the link.
             return MoveRequest{w.system + "/cache/link/real", NodeKind::file, "test.cache"};
         },
         {CleanupProblem::changed, false, "not written as the disk names it"}},
        {"changed a moment ago",
         [](RootWorld& w) {
             const std::string path = w.system + "/cache/fresh";
             // Written directly, so its modification time is the present moment. Files made with
             // cacheFile get past this check, which is why the other rows use that.
             writeFile(path);
             return MoveRequest{path, NodeKind::file, "test.cache"};
         },
         {CleanupProblem::inUse, false, "checked again as root"}},
        {"another kind than asked",
         [](RootWorld& w) {
             // The item is a folder but the request calls it a file; the kind is compared again at
             // the time of the move.
             return MoveRequest{w.cacheFolder("dir"), NodeKind::file, "test.cache"};
         },
         {CleanupProblem::changed, false, "checked again as root"}},
    };
    for (const auto& c : cases) {
        // A world of its own for each row, so that changed owners and links don't reach the next
        // one.
        RootWorld world;
        const auto request = c.arrange(world);
        auto result = world.trash().move(request);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.failure) << c.name;
        EXPECT_TRUE(MovedItems(world.record).outstanding(testUser).empty()) << c.name;
    }
}

// The same fresh file that move() refuses as in use is accepted by moveChecked(), which relies on
// the identity taken at the check instead.
TEST(PrivilegedTrash, UninstallMovesSkipTheRecentChangeWindowButRequireTheirIdentity) {
    RootWorld world;
    const std::string path = world.system + "/cache/fresh";
    writeFile(path);
    const auto identity = cleanup::FileIdentity::ofPath(path);
    helper::CheckedItem item{
        cleanup::TrashTarget{node_model::NodeID::root, path, path, NodeKind::file, {}, std::nullopt},
        "app:org.example.app", identity};
    // Another object at the path than the one checked.
    helper::CheckedItem other = item;
    // Same device but the next inode: if the file is inode 100, this entry claims 101. That stands
    // for an object replaced between the check and the move.
    other.identity = cleanup::FileIdentity(identity->device, identity->inode + 1);
    // The refusal is tried first because it must leave the file in place for the accepted move
    // that follows.
    auto refused = world.trash().moveChecked(other);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), (HelperFailure{CleanupProblem::changed, false, "it isn't the one that was checked"}));
    auto moved = world.trash().moveChecked(item);
    ASSERT_TRUE(moved) << moved.error().detail.value_or("");
    EXPECT_EQ(MovedItems(world.record).outstanding(testUser).begin()->second.ruleID, "app:org.example.app");
}

// An item in the Trash without a journal entry could not be put back by the helper, so a move that
// can't be recorded has to be reversed, and one that can't even be announced must not start.
TEST(PrivilegedTrash, AJournalThatCannotBeWrittenUndoesTheMove) {
    RootWorld world;
    const std::string item = world.cacheFile("x", "keep me");
    // Between the rename and the journal line the record folder stops being root's alone.
    world.hook = [&](std::string_view step) {
        // By this step the item already sits under its final name in the Trash. Mode 0777 lets
        // others write to the record folder, so the journal refuses it and the rename has to be
        // undone.
        if (step == "placed") ::chmod(world.record.c_str(), 0777);
    };
    auto result = world.trash().move({item, NodeKind::file, "test.cache"});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (HelperFailure{CleanupProblem::failed, false,
                                             "couldn't record the move: systemCall(\"lstat\", errno: 1)"}));
    // Contents are compared, not just existence, to show that the very file came back.
    EXPECT_EQ(fileContents(item), "keep me");
    EXPECT_FALSE(exists(world.files() + "/x"));

    // Without a usable record folder from the start nothing moves at all.
    RootWorld broken;
    ::mkdir(broken.record.c_str(), 0777);
    ::chmod(broken.record.c_str(), 0777);
    // The umask cuts the mode given to mkdir, so the chmod above is what really opens the folder
    // to everyone.
    const std::string other = broken.cacheFile("y");
    auto refused = broken.trash().move({other, NodeKind::file, "test.cache"});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().detail, "couldn't record the move: systemCall(\"lstat\", errno: 1)");
    EXPECT_TRUE(exists(other));
    // A trashinfo left behind would list an item that the Trash doesn't hold.
    EXPECT_FALSE(exists(broken.info() + "/y.trashinfo"));
}

// The path is checked before the rename, and the name can point to something else by the time the
// rename happens. The move therefore has to compare what it really took with what it checked.
TEST(PrivilegedTrash, AnObjectSwappedBeforeTheRenameGoesBack) {
    RootWorld world;
    const std::string item = world.cacheFile("x", "original");
    const std::string swapped = world.system + "/cache/x-original";
    // Someone who can write in the item's folder swaps the name after the checks.
    world.hook = [&](std::string_view step) {
        if (step != "announced") return;
        ::rename(item.c_str(), swapped.c_str());
        // The original still exists under its new name and keeps its inode, so the file written
        // here is certain to have a different one.
        writeFile(item, "intruder");
    };
    auto result = world.trash().move({item, NodeKind::file, "test.cache"});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              (HelperFailure{CleanupProblem::changed, false, "it changed as it moved, so it went back"}));
    // The undo returns what was taken, here the intruder, to the name it was taken from. The
    // original stays where the swapper put it, as the move never touched it.
    EXPECT_EQ(fileContents(item), "intruder");
    EXPECT_EQ(fileContents(swapped), "original");
    EXPECT_TRUE(std::filesystem::is_empty(world.files()));
    EXPECT_TRUE(std::filesystem::is_empty(world.info()));
    // The undone move must also close its intent, or a later settling would treat it as
    // unfinished.
    EXPECT_TRUE(MovedItems(world.record).openIntents().empty());
}

// A world in which one item has already been moved to the Trash: a folder tree when asked,
// otherwise a file containing "moved". A hook set on its world afterwards affects only later
// operations.
struct Moved {
    RootWorld world;
    std::string item;
    std::string trashPath;
    explicit Moved(bool folder = false) {
        item = folder ? world.cacheFolder("thing") : world.cacheFile("thing", "moved");
        auto result = world.trash().move({item, folder ? NodeKind::directory : NodeKind::file, "test.cache"});
        // Fatal test assertions need a function returning void and can't be used in a constructor.
        // Aborting keeps a case from running with an empty trashPath.
        if (!result) std::abort();
        trashPath = result->trashPath;
    }
};

// A put back succeeds only if the caller, the path in the Trash, the old path, the object and the
// old folder agree with the journal, and the old place is free. The first block shows success;
// each row then breaks one of these.
TEST(PrivilegedTrash, PutBack) {
    {
        Moved m;
        EXPECT_EQ(m.world.trash().putBack(m.trashPath, m.item), PutBackOutcome::restored);
        EXPECT_EQ(fileContents(m.item), "moved");
        EXPECT_EQ(ownerOf(m.item), 0u);
        EXPECT_FALSE(exists(m.world.info() + "/thing.trashinfo"));
        EXPECT_TRUE(MovedItems(m.world.record).outstanding(testUser).empty());
        // Closed: a second attempt fails.
        EXPECT_EQ(m.world.trash().putBack(m.trashPath, m.item), PutBackOutcome::failed);
    }
    struct Case {
        const char* name;
        std::function<void(Moved&)> arrange;
        // Makes the call under test. Most rows use the ordinary put back below; the others pass a
        // wrong path or act as another user.
        std::function<PutBackOutcome(Moved&)> act;
        PutBackOutcome outcome;
    };
    auto plain = [](Moved& m) { return m.world.trash().putBack(m.trashPath, m.item); };
    const std::vector<Case> cases{
        {"never recorded", [](Moved&) {},
         [](Moved& m) { return m.world.trash().putBack(m.world.files() + "/other", m.item); }, PutBackOutcome::failed},
        {"another user's", [](Moved&) {},
         [](Moved& m) { return m.world.trash(otherUser).putBack(m.trashPath, m.item); }, PutBackOutcome::failed},
        {"another old path", [](Moved&) {},
         [](Moved& m) { return m.world.trash().putBack(m.trashPath, m.world.system + "/cache/else"); },
         PutBackOutcome::failed},
        {"emptied by the user", [](Moved& m) { ::unlink(m.trashPath.c_str()); }, plain, PutBackOutcome::goneFromTrash},
        {"another item under its name",
         [](Moved& m) {
             ::unlink(m.trashPath.c_str());
             // The replacement belongs to the user while the recorded item belonged to root, so it
             // is recognised as a different object even if the file system hands out the freed
             // inode again.
             writeFile(m.trashPath, "mine");
             (void)::chown(m.trashPath.c_str(), testUser, testUser);
         },
         plain, PutBackOutcome::replacedInTrash},
        {"something at the old place", [](Moved& m) { writeFile(m.item, "new"); }, plain, PutBackOutcome::occupied},
        {"old folder made anew",
         [](Moved& m) {
             // The old path still spells the same, but its folder is now a new object. The
             // recorded parent identity no longer matches, so the item isn't placed in a folder
             // that merely took over the name.
             std::filesystem::rename(m.world.system + "/cache", m.world.system + "/cache-old");
             std::filesystem::create_directories(m.world.system + "/cache");
         },
         plain, PutBackOutcome::failed},
    };
    for (const auto& c : cases) {
        Moved m;
        c.arrange(m);
        EXPECT_EQ(c.act(m), c.outcome) << c.name;
    }
    // Gone from the Trash closes the entry: asking again fails.
    Moved gone;
    ::unlink(gone.trashPath.c_str());
    // The first answer tells the caller that the item is gone and closes the entry. The second
    // call then finds nothing outstanding, which is a plain failure.
    EXPECT_EQ(gone.world.trash().putBack(gone.trashPath, gone.item), PutBackOutcome::goneFromTrash);
    EXPECT_EQ(gone.world.trash().putBack(gone.trashPath, gone.item), PutBackOutcome::failed);
}

TEST(PrivilegedTrash, PutBackNeverMovesAnotherObjectThatReusedTheInode) {
    // The journal names an object by device and inode; a new file of the user's may get that inode
    // once the moved one is gone. Its birth time, owner or kind tell it apart.
    RootWorld world;
    // No move has run in this world, so the Trash folders are made by hand and given to the user,
    // as a move would have left them.
    std::filesystem::create_directories(world.files());
    std::filesystem::create_directories(world.info());
    for (const auto& folder : {world.home + "/.local", world.home + "/.local/share", world.home + "/.local/share/Trash",
                               world.files(), world.info()})
        (void)::chown(folder.c_str(), testUser, testUser);
    const std::string mine = world.files() + "/thing";
    writeFile(mine, "the user's own");
    (void)::chown(mine.c_str(), testUser, testUser);
    platform::UniqueFd files(::open(world.files().c_str(), O_RDONLY | O_DIRECTORY));
    auto thing = helper::ObjectFacts::of(files.get(), "thing");
    ASSERT_TRUE(thing);
    // What the user's file really is. The entries below are derived from these facts, with one or
    // more of them made wrong or left out.
    const helper::ObjectFacts facts = *thing;
    platform::UniqueFd cache(::open((world.system + "/cache").c_str(), O_RDONLY | O_DIRECTORY));
    auto cacheFacts = helper::ObjectFacts::ofDescriptor(cache.get());
    ASSERT_TRUE(cacheFacts);
    const helper::ObjectFacts folderFacts = *cacheFacts;

    struct Case {
        const char* name;
        std::optional<cleanup::FileIdentity> identity;
        std::optional<std::uint32_t> owner;
        bool withParent;
        PutBackOutcome outcome;
    };
    auto identity = facts.identity;
    auto olderBirth = identity;
    // One unit earlier than the file's own birth time, with device, inode and kind unchanged.
    olderBirth.birthTime = identity.birthTime.value_or(0) - 1;
    auto folderKind = identity;
    folderKind.kind = cleanup::FileKind::directory;
    // "another owner" reduces the identity to device and inode, so only the recorded owner 0
    // against the real testUser can give the file away. The last two rows lack something a put
    // back requires and expect failed, not replacedInTrash. "no parent" also has the wrong owner,
    // yet failed is the answer, so the missing parent decides first.
    const std::vector<Case> cases{
        {"another birth time", olderBirth, std::nullopt, true, PutBackOutcome::replacedInTrash},
        {"another owner", identity.deviceAndInode(), 0u, true, PutBackOutcome::replacedInTrash},
        {"another kind", folderKind, std::nullopt, true, PutBackOutcome::replacedInTrash},
        {"no identity", std::nullopt, 0u, true, PutBackOutcome::failed},
        {"no parent", identity, 0u, false, PutBackOutcome::failed},
    };
    for (const auto& c : cases) {
        helper::MovedItems::Entry entry;
        entry.event = MovedItems::Event::moved;
        entry.uid = testUser;
        // The old path is named after the row, so every round asks for a place that no earlier
        // round used, and the last check can tell that nothing was created there.
        entry.path = world.system + "/cache/" + c.name;
        entry.trashPath = mine;
        entry.identity = c.identity;
        entry.owner = c.owner;
        if (c.withParent) entry.parent = folderFacts.identity;
        entry.date = support::SystemClock::shared().now();
        // Written straight to the journal, because a real move would record the true facts.
        // Successive entries share one path in the Trash and differ in their old path.
        ASSERT_TRUE(MovedItems(world.record).append(entry));
        EXPECT_EQ(world.trash().putBack(mine, entry.path), c.outcome) << c.name;
        EXPECT_EQ(fileContents(mine), "the user's own") << c.name;
        EXPECT_FALSE(exists(entry.path)) << c.name;
    }
}

// The counterpart of the swap during a move: here the user, who may rename things in their own
// Trash, changes the object after it was matched with the journal.
TEST(PrivilegedTrash, PutBackGivesBackWhatTheUserSwappedIn) {
    Moved m;
    // The user owns the Trash: after the checks they swap their own file in under the name.
    m.world.hook = [&](std::string_view step) {
        if (step != "announced") return;
        ::rename(m.trashPath.c_str(), (m.trashPath + "-aside").c_str());
        writeFile(m.trashPath, "the user's own");
        (void)::chown(m.trashPath.c_str(), testUser, testUser);
    };
    EXPECT_EQ(m.world.trash().putBack(m.trashPath, m.item), PutBackOutcome::replacedInTrash);
    // If the swapped file stayed here, the user would have got root to place a file of their
    // choice in a system folder.
    EXPECT_FALSE(exists(m.item));
    EXPECT_EQ(fileContents(m.trashPath), "the user's own");
    EXPECT_TRUE(MovedItems(m.world.record).openIntents().empty());
}

// Erasing removes only what the journal lists for the caller and what is still the same object.
// The result holds the number erased and the paths that failed.
TEST(PrivilegedTrash, Erasing) {
    {
        // Nothing outstanding: no Trash is made.
        RootWorld world;
        EXPECT_EQ(world.trash().eraseMoved(), (helper::EraseResult{0, {}}));
        EXPECT_FALSE(exists(world.home + "/.local"));
    }
    Moved folder(true);
    const std::string file = folder.world.cacheFile("second");
    auto second = folder.world.trash().move({file, NodeKind::file, "test.cache"});
    ASSERT_TRUE(second);
    // A user's own object took the second one's name: left alone, the entry closed.
    ::unlink(second->trashPath.c_str());
    writeFile(second->trashPath, "mine");
    (void)::chown(second->trashPath.c_str(), testUser, testUser);
    // Only the folder counts. The replaced file is neither erased nor failed: its entry is closed
    // and the user's object stays.
    EXPECT_EQ(folder.world.trash().eraseMoved(), (helper::EraseResult{1, {}}));
    EXPECT_FALSE(exists(folder.trashPath));
    EXPECT_FALSE(exists(folder.world.info() + "/thing.trashinfo"));
    EXPECT_EQ(fileContents(second->trashPath), "mine");
    EXPECT_TRUE(MovedItems(folder.world.record).outstanding(testUser).empty());
    // With the entries closed, a second erase finds nothing to do and reports zero, not a failure.
    EXPECT_EQ(folder.world.trash().eraseMoved(), (helper::EraseResult{0, {}}));
}

// A bind mount of the same file system keeps the device number, so comparing device numbers while
// walking down can't reveal it.
TEST(PrivilegedTrash, ErasingNeverEntersAMountInsideTheItem) {
    // A moved folder that holds a bind mount of root's data (same file system, same device number):
    // the erase removes what is the item's own and leaves the mount and what it shows alone.
    Moved folder(true);
    const std::string data = folder.world.root + "/rootdata";
    fs::create_directories(data + "/deep");
    writeFile(data + "/secret", "root's");
    writeFile(data + "/deep/more", "root's");
    // The mount point is made inside the item after it reached the Trash, in the place where the
    // erase will walk.
    const std::string mountPoint = folder.trashPath + "/inner/mounted";
    fs::create_directories(mountPoint);
    // The body returns a number for the first check that fails, and the message further down says
    // what each number means.
    const int code = support::testing::exitCodeInMountNamespace([&] {
        if (!support::testing::bindMount(data.c_str(), mountPoint.c_str())) return 2;
        const auto erased = folder.world.trash().eraseMoved();
        // Part of the item is removed, yet it counts as failed and not as erased, because its top
        // folder can't go while the mount is inside.
        if (erased.erasedCount != 0 || erased.failedPaths != std::vector<std::string>{folder.trashPath}) return 3;
        if (fileContents(data + "/secret") != "root's" || fileContents(data + "/deep/more") != "root's") return 4;
        if (!exists(folder.trashPath + "/inner/mounted/secret")) return 5;  // what is left went back
        if (exists(folder.trashPath + "/a")) return 6;                      // the item's own files are gone
        return 0;
    });
    if (code == support::testing::noMountNamespace) GTEST_SKIP() << "no mount namespace here (needs root)";
    EXPECT_EQ(code, 0) << "2: no bind mount, 3: the erase's result, 4: root's data was removed, "
                          "5: the rest did not go back, 6: the item's own files stayed";
    // Looked at once more from outside the namespace, directly in the source folder.
    EXPECT_EQ(fileContents(data + "/secret"), "root's");
    EXPECT_EQ(MovedItems(folder.world.record).outstanding(testUser).size(), 1u) << "still the user's to erase";
}

// Removing a folder would take everything below it along, so protecting the mount point alone is
// not enough; the folder that holds it has to be protected too.
TEST(HelperService, AFolderHoldingAMountInTheCallersHomeIsProtectedForThatCaller) {
    RootWorld world;
    const std::string data = world.root + "/rootdata";
    fs::create_directories(data);
    const std::string holder = world.home + "/.cache/holder";
    fs::create_directories(holder + "/mounted");
    // The control: a folder beside the holder without a mount. Without it, a list that protected
    // everything would pass.
    fs::create_directories(world.home + "/.cache/other");
    const int code = support::testing::exitCodeInMountNamespace([&] {
        if (!support::testing::bindMount(data.c_str(), (holder + "/mounted").c_str())) return 2;
        // What the helper protects for this caller: "~" is the caller's home, mounts are those of now.
        const auto denylist = rules::Denylist::forHome(rules::PathContext("/", world.home));
        if (!denylist.neverRemoves("~/.cache/holder/mounted")) return 3;
        if (!denylist.neverRemoves("~/.cache/holder")) return 4;
        if (denylist.neverRemoves("~/.cache/other")) return 5;
        return 0;
    });
    if (code == support::testing::noMountNamespace) GTEST_SKIP() << "no mount namespace here (needs root)";
    EXPECT_EQ(code, 0) << "2: no bind mount, 3: the mount point, 4: the folder holding it, 5: a plain folder";
}

// The erase gives up on a tree with too many levels. The failure must stay with that entry and
// leave the item where the user can still see it.
TEST(PrivilegedTrash, ErasingATreeTooDeepFailsForThatEntry) {
    RootWorld world;
    const std::string top = world.system + "/cache/deep";
    ::mkdir(top.c_str(), 0755);
    {
        platform::UniqueFd folder(::open(top.c_str(), O_RDONLY | O_DIRECTORY));
        for (int i = 0; i < 513; ++i) {
            ASSERT_EQ(::mkdirat(folder.get(), "d", 0755), 0);
            // The argument is evaluated before reset closes the old descriptor, so the parent is
            // still open while its child is opened. Only one descriptor stays open however deep
            // the tree gets.
            folder.reset(::openat(folder.get(), "d", O_RDONLY | O_DIRECTORY));
        }
    }
    // The folders were made just now and would be refused as in use. Ageing comes after building,
    // because adding a child updates the parent's modification time.
    ageTree(top);
    auto moved = world.trash().move({top, NodeKind::directory, "test.cache"});
    ASSERT_TRUE(moved) << moved.error().detail.value_or("");
    EXPECT_EQ(world.trash().eraseMoved(), (helper::EraseResult{0, {moved->trashPath}}));
    // Still outstanding and still in the Trash under its name.
    EXPECT_TRUE(exists(moved->trashPath));
    EXPECT_EQ(MovedItems(world.record).outstanding(testUser).size(), 1u);
}

/// Runs the body in a child that is killed with SIGKILL at the named step; true when it was.
bool killedAt(RootWorld& world, const std::string& at, const std::function<void()>& body) {
    // The hook is set only in the child's copy of the world. The parent's world keeps none, so
    // settling and putting back later run undisturbed on the same files.
    const pid_t child = ::fork();
    if (child == 0) {
        world.hook = [at](std::string_view step) {
            // SIGKILL can't be caught, so no destructor or cleanup runs and the disk stays exactly
            // as the step left it.
            if (step == at) ::raise(SIGKILL);
        };
        // If the body never reaches the step, the child exits with 0 and the result is false, so a
        // step name that no longer occurs fails the test. _exit also skips the destructors of the
        // objects copied from the parent.
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Finishes or undoes the operations that a killed child left open in the journal. The user ID
// noted there is turned back into a caller, since the settling process never saw the original
// request.
std::size_t settle(RootWorld& world) {
    return PrivilegedTrash::settleIntents(
        MovedItems(world.record), [&](std::uint32_t uid) { return std::optional(world.caller(uid)); },
        support::SystemClock::shared());
}

// Whichever step is the last to complete, settling must end in one of two states: the item back in
// place with no record, or in the Trash with its trashinfo and an outstanding entry.
TEST(PrivilegedTrash, AHelperKilledAtAnyStepOfAMoveLosesNothing) {
    for (const std::string step : {"announced", "reserved", "staged", "placed", "recorded"}) {
        RootWorld world;
        const std::string item = world.cacheFolder("thing");
        ASSERT_TRUE(killedAt(world, step, [&] {
            (void)world.trash().move({item, NodeKind::directory, "test.cache"});
        })) << step;
        settle(world);
        MovedItems record(world.record);
        EXPECT_TRUE(record.openIntents().empty()) << step;
        // A file deep in the tree is looked for, so an empty top folder left behind doesn't pass
        // for the item.
        const bool inPlace = exists(item + "/inner/b");
        const bool inTrash = exists(world.files() + "/thing/inner/b");
        // Inequality of the two flags means exactly one is true: the item is neither lost nor in
        // both places.
        EXPECT_NE(inPlace, inTrash) << step;
        // In the Trash it is recorded, so it can be put back; in place, no record stays behind.
        EXPECT_EQ(record.outstanding(testUser).size(), inTrash ? 1u : 0u) << step;
        EXPECT_EQ(exists(world.info() + "/thing.trashinfo"), inTrash) << step;
        if (inTrash) {
            // Shows that the entry is complete enough to use after settling, not merely present.
            EXPECT_EQ(world.trash().putBack(world.files() + "/thing", item), PutBackOutcome::restored) << step;
        }
        EXPECT_TRUE(std::filesystem::is_empty(world.home + "/.local/share/Trash/" + PrivilegedTrash::stagingName))
            << step;
    }
}

// A put back may settle in either direction, as a move may. An erase goes forward only, because a
// tree that is partly removed can't be restored.
TEST(PrivilegedTrash, AHelperKilledWhilePuttingBackOrErasingLosesNothing) {
    for (const std::string step : {"announced", "staged", "placed"}) {
        Moved m(true);
        ASSERT_TRUE(killedAt(m.world, step, [&] { (void)m.world.trash().putBack(m.trashPath, m.item); })) << step;
        settle(m.world);
        MovedItems record(m.world.record);
        EXPECT_TRUE(record.openIntents().empty()) << step;
        const bool inPlace = exists(m.item + "/inner/b");
        const bool inTrash = exists(m.trashPath + "/inner/b");
        EXPECT_NE(inPlace, inTrash) << step;
        // Still in the Trash means the entry stays open for another try; back in place means it is
        // closed.
        EXPECT_EQ(record.outstanding(testUser).size(), inTrash ? 1u : 0u) << step;
    }
    // At the first of these steps the item is already out of its place in the Trash, so settling
    // has to finish the removal and clear the staging folder.
    for (const std::string step : {"staged", "removed"}) {
        Moved m(true);
        ASSERT_TRUE(killedAt(m.world, step, [&] { (void)m.world.trash().eraseMoved(); })) << step;
        settle(m.world);
        MovedItems record(m.world.record);
        EXPECT_TRUE(record.openIntents().empty()) << step;
        // Erasing that began is finished: the item is gone and its entry closed.
        EXPECT_FALSE(exists(m.trashPath)) << step;
        EXPECT_TRUE(record.outstanding(testUser).empty()) << step;
        EXPECT_TRUE(std::filesystem::is_empty(m.world.home + "/.local/share/Trash/" + PrivilegedTrash::stagingName));
    }
}

}  // namespace

namespace {

// Sends the requests as encoded frames, so the name has to survive encoding, the journal and
// decoding unchanged on the way there and back.
TEST(HelperService, AnItemWhoseNameIsNotUTF8IsMovedAndPutBackByItsBytes) {
    RootWorld world;
    auto configuration = std::make_shared<helper::HelperConfiguration>();
    configuration->catalog = world.matcher->catalog();
    // The service is given pointers to the idle timer and the log, and the timer is built on the
    // clock. They are declared before the service so that they outlive it.
    support::ManualClock clock;
    helper::IdleExit idle(clock);
    platform::Logger log("test", "helper");
    helper::HelperService service(helper::HelperService::Parts{
        world.caller(), configuration, &idle, [] { return true; },
        std::make_shared<helper::LocalSnapshotTool>("/nonexistent"), &log, clock.now(), world.record});
    using helper_protocol::HelperFrame::Frame;
    using helper_protocol::HelperFrame::Kind;
    namespace HelperWire = helper_protocol::HelperWire;
    auto call = [&](const char* selector, std::string body) {
        return service.handle(Frame{Kind::request, 1, selector, std::string(32, 'a'), std::move(body), false}).body;
    };
    // In UTF-8 the byte E9 starts a three-byte sequence, and the hyphen after it can't continue
    // one, so the name is invalid as UTF-8. The hyphen also ends the hex escape in the literal.
    const std::string item = world.cacheFile("caf\xE9-latin1", "bytes");
    auto moved = HelperWire::decode<helper_protocol::HelperReply<helper_protocol::MoveResult>>(
        call("moveToTrash:authorization:reply:", HelperWire::encode(MoveRequest{item, NodeKind::file, "test.cache"})));
    ASSERT_TRUE(moved);
    ASSERT_TRUE(moved->result()) << moved->result().error().detail.value_or("");
    const std::string trashPath = moved->result()->trashPath;
    EXPECT_EQ(trashPath, world.files() + "/caf\xE9-latin1");
    EXPECT_EQ(fileContents(trashPath), "bytes");
    EXPECT_EQ(MovedItems(world.record).outstanding(testUser).count(trashPath), 1u) << "the journal keeps the bytes";

    auto back = HelperWire::decode<helper_protocol::HelperReply<cleanup::PutBackOutcome>>(
        call("putBack:authorization:reply:", HelperWire::encode(helper_protocol::PutBackRequest{trashPath, item})));
    // Two things can go wrong separately: the reply may not decode, or it may decode and carry an
    // error.
    ASSERT_TRUE(back && back->result());
    EXPECT_EQ(*back->result(), PutBackOutcome::restored);
    EXPECT_EQ(fileContents(item), "bytes");
}

// Stops one user's move halfway and checks what is locked meanwhile: that user for further changes
// and that item for everyone, but not another user with another item.
TEST(HelperService, ChangesWaitPerCallerAndPerItemNotForEveryone) {
    // Two users, each with a home and a Trash of their own.
    RootWorld world;
    RootWorld otherWorld;
    // Asserted because a home that isn't the caller's makes the move fail, which would look like a
    // locking fault further down.
    ASSERT_EQ(::chown(otherWorld.home.c_str(), otherUser, otherUser), 0);
    auto configuration = std::make_shared<helper::HelperConfiguration>();
    configuration->catalog = world.matcher->catalog();
    auto otherConfiguration = std::make_shared<helper::HelperConfiguration>();
    otherConfiguration->catalog = otherWorld.matcher->catalog();
    support::ManualClock clock;
    helper::IdleExit idle(clock);
    platform::Logger log("test", "helper");
    // The first latch tells the test that the paused move has reached its step; the second holds
    // the move there until the test has looked at the locks.
    std::latch reached(1);
    std::latch release(1);
    // Builds a service for one caller with that world's record folder, so the two users keep
    // separate journals. What the services still share is the process-wide set of locks.
    auto serviceFor = [&](const RootWorld& where, helper::Caller caller,
                          std::shared_ptr<helper::HelperConfiguration> with, PrivilegedTrash::StepHook hook) {
        return helper::HelperService(
            helper::HelperService::Parts{std::move(caller), std::move(with), &idle, [] { return true; },
                                         std::make_shared<helper::LocalSnapshotTool>("/nonexistent"), &log, clock.now(),
                                         where.record, helper::LaunchdControl::defaultExecutable, std::move(hook)});
    };
    auto paused = serviceFor(world, world.caller(), configuration, [&](std::string_view step) {
        if (step != "announced") return;
        reached.count_down();
        release.wait();
    });
    auto other = serviceFor(otherWorld, otherWorld.caller(otherUser), otherConfiguration, nullptr);
    auto frame = [](const std::string& path, std::uint64_t id) {
        using helper_protocol::HelperFrame::Frame;
        using helper_protocol::HelperFrame::Kind;
        return Frame{Kind::request,
                     id,
                     "moveToTrash:authorization:reply:",
                     std::string(32, 'a'),
                     helper_protocol::HelperWire::encode(MoveRequest{path, NodeKind::file, "test.cache"}),
                     false};
    };
    const std::string a = world.cacheFile("a");
    const std::string b = otherWorld.cacheFile("b");
    // The hook blocks the thread that runs the move, so the move needs a thread other than the
    // test's own.
    std::thread one([&] { (void)paused.handle(frame(a, 1)); });
    reached.wait();

    // The first user's move is half done: that user and that item are taken, nobody else.
    auto& locks = helper::ChangeLocks::shared();
    // Without an item the question is only whether the user is free, and this one is busy with the
    // paused move.
    EXPECT_FALSE(locks.tryAcquire(testUser, std::nullopt));
    // The other user is free, so the refusal comes from the item alone.
    EXPECT_FALSE(locks.tryAcquire(otherUser, a));
    EXPECT_TRUE(locks.tryAcquire(otherUser, std::nullopt));
    // This succeeds right after the same user was acquired above, so a successful try doesn't keep
    // the lock beyond its own statement. The real move below depends on that too.
    EXPECT_TRUE(locks.tryAcquire(otherUser, b));
    // The other user's move goes through meanwhile (a safety net, never a measure of time).
    auto second = std::async(std::launch::async, [&] { return other.handle(frame(b, 2)); });
    // The async launch policy matters here: a deferred call would never start by itself, and
    // wait_for would report deferred instead of ready.
    ASSERT_EQ(second.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "another user's move waited for the first";
    (void)second.get();
    EXPECT_TRUE(exists(otherWorld.files() + "/b"));
    // The first move is still waiting in its hook, which proves that the second one finished
    // during it and not after it.
    EXPECT_FALSE(exists(world.files() + "/a"));

    release.count_down();
    one.join();
    EXPECT_TRUE(exists(world.files() + "/a"));
    EXPECT_EQ(MovedItems(world.record).outstanding(testUser).size(), 1u);
    EXPECT_EQ(MovedItems(otherWorld.record).outstanding(otherUser).size(), 1u);
    // Asked only after the join, when the first change has returned and must have given up both
    // its user and its item.
    EXPECT_TRUE(locks.tryAcquire(testUser, a)) << "released after the change";
}

}  // namespace
