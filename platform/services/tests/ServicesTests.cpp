/*
 * Exercises the service layer against the real kernel: Unix sockets, peer processes, user
 * namespaces and manifest files. For pkcheck, systemctl and pkexec it substitutes small shell
 * scripts. The tests expect to run as root, because they compare uids with 0, change file owners
 * and turn children into user 65534. Pipes hold the forked children in a known state: a child
 * blocks in read until the parent writes a byte or closes its end, so the parent can look at it
 * while it runs and again after waitpid.
 */
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/services/AdminAuthority.h"
#include "platform/services/IdentityManifest.h"
#include "platform/services/PeerProcess.h"
#include "platform/services/ServiceManager.h"
#include "platform/services/UnixSocket.h"
#include "platform/services/UserNamespace.h"
#include "platform/services/tests/ServerAsNobody.h"
#include "support/testing/Sanitizers.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace platform;

using support::testing::TempFolder;

// Returns the whole content. A file that cannot be opened gives an empty string and no failure, so
// callers notice it by comparing with the text they expect.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- socket transport ----

TEST(SocketTransport, ConnectReadWriteAndTheEndOfTheStream) {
    TempFolder folder;
    auto missing = UnixStream::connect(folder.file("absent"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().operation, "connect");
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_EQ(missing.error().description(), "connect failed: No such file or directory");

    auto listener = UnixListener::listen(folder.file("socket"));
    ASSERT_TRUE(listener);
    // Connecting to a Unix socket takes write permission on its file, so 0666 lets every user who
    // can reach the path connect. It is the mode listen gives when the caller passes none.
    struct stat status {};
    ASSERT_EQ(::stat(folder.file("socket").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666u);
    // One thread can play both sides, because connect returns once the connection is queued at the
    // listener; accept then finds it waiting.
    auto client = UnixStream::connect(folder.file("socket"));
    ASSERT_TRUE(client);
    auto server = listener->accept();
    ASSERT_TRUE(server);
    // This process runs as root: the peer on either side is uid 0, our own pid.
    auto peer = client->peerCredentials();
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->uid, 0u);
    EXPECT_EQ(peer->pid, ::getpid());

    // Eleven bytes are sent: readExactly takes 5, skip drops the space, and the next 5 are
    // "world". This shows that skip and readExactly move through the same stream.
    ASSERT_TRUE(client->writeAll("hello world"));
    char buffer[5];
    ASSERT_TRUE(server->readExactly(buffer, 5));
    EXPECT_EQ(std::string(buffer, 5), "hello");
    ASSERT_TRUE(server->skip(1));
    ASSERT_TRUE(server->readExactly(buffer, 5));
    EXPECT_EQ(std::string(buffer, 5), "world");
    client->shutdown();
    // Everything sent has been read, so asking for one more byte meets the end of the stream. That
    // is reported through endOfStream and a text of its own, not through an errno message.
    auto end = server->readExactly(buffer, 1);
    ASSERT_FALSE(end);
    EXPECT_TRUE(end.error().endOfStream);
    EXPECT_EQ(end.error().description(), "the connection was closed");
    // Writing to a closed peer fails without a signal.
    client = UnixStream();
    // An ordinary write here would raise SIGPIPE, whose default action ends the whole test
    // program, so getting past this line is part of the check.
    EXPECT_FALSE(server->writeAll(std::string(1 << 20, 'x')));
}

TEST(SocketTransport, ListenReplacesAStaleSocketButNeverAnotherFile) {
    TempFolder folder;
    {
        // This listener ends with the block. A socket file that stays behind makes a plain bind to
        // the same path fail with EADDRINUSE, so the second listen has to deal with it.
        auto first = UnixListener::listen(folder.file("socket"));
        ASSERT_TRUE(first);
    }
    EXPECT_TRUE(UnixListener::listen(folder.file("socket")));
    folder.write("plain", "keep me");
    auto refused = UnixListener::listen(folder.file("plain"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(readFile(folder.file("plain")), "keep me");
}

TEST(SocketTransport, ListenSetsTheModeOnTheSocketAndRefusesFoldersOthersCanChange) {
    // The folder's mode decides whether listening is allowed. 0755 passes because others may read
    // but not write; 0777 and 0770 give write access to someone besides the owner. The sticky bit
    // in 01777 does not change the refusal.
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t socketMode;
        bool listens;
    };
    const Case cases[] = {
        {"private folder, socket for everyone", 0700, 0666, true},
        {"private folder, socket for its owner", 0700, 0600, true},
        {"folder readable by all", 0755, 0660, true},
        {"folder others can write to", 0777, 0666, false},
        {"sticky folder others can write to", 01777, 0666, false},
        {"folder the group can write to", 0770, 0666, false},
    };
    // With this mask, bind alone would create the socket as 0755, so the exact modes checked below
    // show that the result does not depend on the mask. The mask belongs to the whole process,
    // which is why the old one is put back after the loop.
    const mode_t mask = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_EQ(::chmod(folder.path().c_str(), c.folderMode), 0);
        // A neighbour of the socket with a mode of its own. It is checked after both outcomes, to
        // show that setting the socket's mode touches no other file here.
        folder.write("victim", "private", 0600);
        auto listener = UnixListener::listen(folder.file("socket"), c.socketMode);
        EXPECT_EQ(listener.has_value(), c.listens);
        struct stat status {};
        if (c.listens) {
            // lstat does not follow a link, so S_ISSOCK holds only when the name itself is the
            // socket.
            ASSERT_EQ(::lstat(folder.file("socket").c_str(), &status), 0);
            EXPECT_TRUE(S_ISSOCK(status.st_mode));
            EXPECT_EQ(status.st_mode & 07777, c.socketMode);
        } else {
            EXPECT_EQ(listener.error().code, EPERM);
            // A refusal must leave nothing under the socket's name either.
            EXPECT_NE(::lstat(folder.file("socket").c_str(), &status), 0);
        }
        ASSERT_EQ(::stat(folder.file("victim").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
    ::umask(mask);
}

TEST(SocketTransport, ShutdownWakesABlockedAccept) {
    TempFolder folder;
    auto listener = UnixListener::listen(folder.file("socket"));
    ASSERT_TRUE(listener);
    // The thread may reach accept before or after the shutdown below. accept has to fail in both
    // orders, or join would wait forever.
    std::thread waiter([&] { EXPECT_FALSE(listener->accept()); });
    listener->shutdown();
    waiter.join();
}

TEST(SocketTransport, PeerCredentialsOfAServerRunningAsNobody) {
    TempFolder folder;
    // The server binds with raw calls as nobody, so that user must be able to create a file here.
    // UnixListener::listen would refuse a folder of this mode.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const std::string path = folder.file("socket");
    platform::testing::ServerAsNobody server(path);
    ASSERT_TRUE(server.listening());
    auto client = UnixStream::connect(path);
    ASSERT_TRUE(client);
    auto peer = client->peerCredentials();
    // finish() resets the stored pid to -1, so it is copied first.
    const pid_t child = server.pid();
    EXPECT_TRUE(server.finish());
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->uid, 65534u);
    EXPECT_EQ(peer->pid, child);
    EXPECT_EQ(serviceSocketPath("com.example.pardle.helper"), "/run/com.example.pardle.helper/socket");
}

TEST(SocketTransport, PeerProcessDescriptorOutlivesThePidOnlyWhileThePeerRuns) {
    TempFolder folder;
    const std::string path = folder.file("socket");
    auto listener = UnixListener::listen(path, 0666);
    ASSERT_TRUE(listener);
    // The child waits for end of file on this pipe, which comes once no write end is open. It
    // therefore closes its own copy of ends[1]; otherwise the parent's close would not wake it.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[1]);
        auto stream = UnixStream::connect(path);
        char byte;
        (void)::read(ends[0], &byte, 1);  // stays until told to go
        ::_exit(stream ? 0 : 1);
    }
    ::close(ends[0]);
    auto accepted = listener->accept();
    ASSERT_TRUE(accepted);
    const UniqueFd owned = accepted->peerProcessDescriptor();
    const int process = owned.get();
    // GTEST_SKIP returns from the test at once, so the child is released and reaped before it.
    if (process < 0) {
        ::close(ends[1]);
        ::waitpid(child, nullptr, 0);
        GTEST_SKIP() << "this kernel gives no peer process descriptor";
    }
    EXPECT_TRUE(processDescriptorIsAlive(process));
    ::close(ends[1]);
    ::waitpid(child, nullptr, 0);
    // The pid is free for reuse now; the descriptor still names the exited peer.
    EXPECT_FALSE(processDescriptorIsAlive(process));
}

/// Runs the body in a forked child that holds no capability at all (as root still); its exit code.
int exitCodeWithoutCapabilities(const std::function<int()>& body) {
    // The child gets a copy of the memory and the open descriptors, so a body may capture by
    // reference. Changes it makes are lost to the parent; the exit code is all that comes back.
    const pid_t child = ::fork();
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 of the call takes two of these structs, each covering 32 capabilities. Left at
        // zero, they empty the effective, permitted and inheritable sets.
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capset, &header, data) != 0) ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 100 and 101 report trouble in the helper itself: capset failed, or the child was ended by a
    // signal. A body should return other codes, as those below do with 0 and 9 to 21.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// Holds the peer in two ways, through PeerProcess and through a descriptor opened by pid, and asks
// both the same questions while the peer runs and after it has been reaped. The exit codes tell
// which check failed: 9 to 13 for the running peer, 19 to 21 for the ended one.
TEST(PeerProcesses, AnotherUsersPeerIsPinnedAndToldApartWithoutAnyCapability) {
    // Nobody connects; a process without capabilities (no CAP_KILL, no ptrace access to nobody's
    // process) looks at the peer while it runs, and again once it has ended.
    TempFolder folder;
    ::chmod(folder.path().c_str(), 0755);
    const std::string path = folder.file("socket");
    auto listener = UnixListener::listen(path, 0666);
    ASSERT_TRUE(listener);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t peer = ::fork();
    if (peer == 0) {
        ::close(ends[1]);
        // The group has to change first: once setuid has given up root, setgid to another group is
        // no longer permitted.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        auto stream = UnixStream::connect(path);
        char byte;
        (void)::read(ends[0], &byte, 1);  // stays until told to go
        ::_exit(stream ? 0 : 1);
    }
    ::close(ends[0]);
    auto accepted = listener->accept();
    ASSERT_TRUE(accepted);
    auto pinned = PeerProcess::of(*accepted);
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->credentials().uid, 65534u);
    EXPECT_EQ(pinned->credentials().pid, peer);
    ASSERT_GE(pinned->descriptor(), 0) << "no process descriptor of the peer";
    ASSERT_TRUE(pinned->startTime());
    // Field 22 of the peer's stat, as read here with every capability.
    const std::string statText = readFile("/proc/" + std::to_string(peer) + "/stat");
    // The command name, field 2, stands in parentheses and may itself hold spaces or parentheses,
    // so the split starts after the last ')'. Skipping two characters puts field 3 first; counting
    // from 3 to 22 reads twenty words and leaves the start time in field.
    std::istringstream stat(statText.substr(statText.rfind(')') + 2));
    std::string field;
    for (int index = 3; index <= 22; ++index) stat >> field;
    EXPECT_EQ(std::to_string(*pinned->startTime()), field);

    // On kernels without the socket's own descriptor of its peer, the pid's, taken at accept.
    const UniqueFd byPid = openProcessDescriptor(peer);
    // The child has not been reaped yet, so its pid cannot have passed to another process, and
    // opening by number reaches the right one.
    ASSERT_TRUE(byPid.valid());
    EXPECT_EQ(exitCodeWithoutCapabilities([&] {
                  if (!processDescriptorIsAlive(byPid.get())) return 9;
                  if (pinned->hasEnded()) return 10;
                  const auto identity = pinned->identity();
                  if (!identity) return 11;
                  // The start time is part of the identity, so a later process with the same pid
                  // and user would not compare equal.
                  if (*identity != ProcessIdentity{65534, 65534, *pinned->startTime()}) return 12;
                  return processDescriptorIsAlive(pinned->descriptor()) ? 0 : 13;
              }),
              0);
    ::close(ends[1]);
    // Reaping removes the zombie as well, and from here on the pid may be given to a new process.
    ASSERT_EQ(::waitpid(peer, nullptr, 0), peer);
    // Ended: whatever takes its pid now is not the peer.
    EXPECT_EQ(exitCodeWithoutCapabilities([&] {
                  if (processDescriptorIsAlive(byPid.get())) return 19;
                  if (!pinned->hasEnded()) return 20;
                  const auto identity = pinned->identity();
                  // pinned still knows the old pid and start time, yet it must answer ESRCH and
                  // not describe whoever holds that pid.
                  return !identity && identity.error().code == ESRCH ? 0 : 21;
              }),
              0);
}

TEST(UserNamespaces, APeerInNamespacesOfItsOwnAnswersAsTheUserWhoMadeTheOutermost) {
    // The forked child keeps ThreadSanitizer's own thread, and a process of two threads may not
    // make a user namespace (unshare fails with EINVAL).
    if (support::testing::underThreadSanitizer)
        GTEST_SKIP() << "a user namespace is made only by a process of one thread";
    // The owner, or a description of the failure.
    auto ownerOf = [](pid_t pid, int process) -> std::string {
        // Two layers are unwrapped: the outer one says whether the owner could be read, the inner
        // one whether there is a foreign namespace at all. An empty inner value means the process
        // shares ours.
        auto owner = userNamespaceOwner(pid, process);
        if (!owner) return owner.error().description();
        return *owner ? std::to_string(**owner) : "own namespace";
    };
    EXPECT_EQ(ownerOf(::getpid(), -1), "own namespace");

    // The user nobody makes a namespace; inside it, as the namespace's user 1 (52001 here), a
    // second one: both are nobody's, not 52001's, the owner of the inner one.
    int toParent[2], toChild[2];
    // The pipes walk the child through its stages. It writes "a" after the first unshare and waits
    // while the parent sets the id maps; "m" sends it on to the second unshare, after which it
    // writes "b" and blocks until toChild is closed.
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toParent[0]);
        ::close(toChild[1]);
        char byte;
        // A user namespace belongs to the effective user who creates it, so becoming 65534 has to
        // come before unshare.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::unshare(CLONE_NEWUSER) != 0) ::_exit(1);
        if (::write(toParent[1], "a", 1) != 1 || ::read(toChild[0], &byte, 1) != 1) ::_exit(2);
        // User 1 exists in here only once the parent has written the map; before that, setuid(1)
        // would fail with EINVAL.
        if (::setuid(1) != 0 || ::unshare(CLONE_NEWUSER) != 0) ::_exit(3);
        if (::write(toParent[1], "b", 1) != 1) ::_exit(4);
        (void)::read(toChild[0], &byte, 1);  // stays until told to go
        ::_exit(0);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    const UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
    char stage = 0;
    ASSERT_EQ(::read(toParent[0], &stage, 1), 1);
    ASSERT_EQ(stage, 'a');
    EXPECT_EQ(ownerOf(child, process.get()), "65534") << "one level";
    {
        // Each line gives the id inside, the id outside and a length: nobody becomes user 0 of the
        // namespace, and its user 1 is 52001 outside. The kernel takes a map once and in a single
        // write, so both lines go out together when the temporary stream closes at the end of the
        // statement.
        std::ofstream("/proc/" + std::to_string(child) + "/uid_map") << "0 65534 1\n1 52001 1\n";
        std::ofstream("/proc/" + std::to_string(child) + "/gid_map") << "0 65534 1\n";
    }
    ASSERT_EQ(::write(toChild[1], "m", 1), 1);
    ASSERT_EQ(::read(toParent[0], &stage, 1), 1);
    ASSERT_EQ(stage, 'b');
    // The inner namespace belongs to 52001 and the one around it to 65534. The expected answer is
    // the owner of the outermost one below ours.
    EXPECT_EQ(ownerOf(child, process.get()), "65534") << "nested";

    ::close(toChild[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Ended: no namespace is read for it, whatever now runs under its pid.
    const auto ended = userNamespaceOwner(child, process.get());
    ASSERT_FALSE(ended);
    EXPECT_NE(ended.error().code, 0);
    ::close(toParent[0]);
}

TEST(AdminAuthorizationPolkit, APkcheckThatHangsIsARefusal) {
    TempFolder folder;
    const std::string tool = folder.write("pkcheck", "#!/bin/sh\nexec sleep 600\n", 0755);
    PolkitAuthority authority({"com.example.pardle.helper.admin", tool, 0, std::chrono::milliseconds(50)});
    std::optional<AuthorizationHandle> handle;
    ASSERT_EQ(authority.create(handle), AuthorizationStatusCode::success);
    EXPECT_EQ(authority.copyRights(*handle, "system.privilege.admin", "", 2), AuthorizationStatusCode::internal);
}

// ---- identity manifest ----

TEST(HelperIdentityManifest, OnlyARootOwnedManifestThatNobodyElseMayWriteCounts) {
    TempFolder folder;
    const std::string valid = R"({"identifier":"com.example.pardle","teamIdentifier":"AB12CD34EF"})";
    // "read-only" still counts, since it is extra write permission that disqualifies a file. The
    // refused rows vary the mode, the owner, the kind of JSON value, its syntax and the size,
    // which is a little over 70000 bytes in the last one.
    struct Case {
        std::string name;
        std::string content;
        mode_t mode;
        uid_t owner;
        bool counts;
    };
    const Case cases[] = {
        {"trusted", valid, 0644, 0, true},
        {"read-only", valid, 0444, 0, true},
        {"group-writable", valid, 0664, 0, false},
        {"world-writable", valid, 0646, 0, false},
        {"owned-by-nobody", valid, 0644, 65534, false},
        {"array", "[1]", 0644, 0, false},
        {"garbage", "{", 0644, 0, false},
        {"too-large", "{\"identifier\":\"" + std::string(70000, 'a') + "\"}", 0644, 0, false},
    };
    for (const auto& c : cases) {
        const auto path = folder.write(c.name, c.content, c.mode);
        ASSERT_EQ(::chown(path.c_str(), c.owner, 0), 0);
        auto manifest = readIdentityManifest(path);
        EXPECT_EQ(manifest.has_value(), c.counts) << c.name;
        if (manifest) {
            EXPECT_EQ((*manifest)["teamIdentifier"], "AB12CD34EF");
        }
    }
    // The link leads to the manifest that counted above, so the refusal is due to the link itself.
    ASSERT_EQ(::symlink(folder.file("trusted").c_str(), folder.file("link").c_str()), 0);
    EXPECT_FALSE(readIdentityManifest(folder.file("link")));
    EXPECT_FALSE(readIdentityManifest(folder.file("absent")));
    // Having a path does not mean that a manifest counts there: the path is known, while
    // ownSigningInformation() comes back empty.
    ASSERT_TRUE(ownIdentityManifestPath());
    EXPECT_NE(ownIdentityManifestPath()->find("services_tests.identity"), std::string::npos);
    EXPECT_FALSE(ownSigningInformation());
}

// ---- polkit ----

TEST(AdminAuthorizationPolkit, PkcheckExitCodesAndItsArguments) {
    TempFolder folder;
    // The script writes each argument on its own line, replacing those of the call before, and
    // exits with the number stored in "code". Rewriting that file lets one tool play every
    // outcome.
    const std::string tool = folder.write(
        "pkcheck",
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + folder.file("args") + "\nexit $(cat " + folder.file("code") + ")\n",
        0755);
    // With 0 as the pid the authority asks about the calling process, as the arguments checked
    // below show.
    PolkitAuthority authority({"com.example.pardle.helper.admin", tool, 0});
    std::optional<AuthorizationHandle> handle;
    ASSERT_EQ(authority.create(handle), AuthorizationStatusCode::success);
    ASSERT_TRUE(handle);
    struct Case {
        int exitCode;
        AuthorizationStatus status;
    };
    // The statuses do not follow the exit codes in order: 2 gives -60007 and 3 gives -60006. The
    // table has to be kept pair by pair.
    const Case cases[] = {{0, 0}, {1, -60005}, {2, -60007}, {3, -60006}, {127, -60008}};
    for (const auto& c : cases) {
        folder.write("code", std::to_string(c.exitCode));
        EXPECT_EQ(authority.copyRights(*handle, "system.privilege.admin", "Enter a password", 19), c.status)
            << c.exitCode;
    }
    const auto subject = PolkitAuthority::processSubject(::getpid());
    ASSERT_TRUE(subject);
    // The subject reads pid, start time, uid, separated by commas. The first and last parts are
    // known here, our pid and 0 for root; the start time keeps a reused pid from matching.
    EXPECT_EQ(subject->rfind(std::to_string(::getpid()) + ",", 0), 0u);
    EXPECT_EQ(subject->substr(subject->rfind(',')), ",0");
    EXPECT_EQ(readFile(folder.file("args")),
              "--action-id\ncom.example.pardle.helper.admin\n--process\n" + *subject +
                  "\n--allow-user-interaction\n--detail\npolkit.message\nEnter a password\n");
    // Without interaction the flag is left out.
    folder.write("code", "0");
    // Flags 19 are 16 + 2 + 1; with 2 alone, --allow-user-interaction is not passed. The empty
    // prompt drops the --detail arguments as well.
    EXPECT_EQ(authority.copyRights(*handle, "system.privilege.admin", "", 2), 0);
    EXPECT_EQ(readFile(folder.file("args")),
              "--action-id\ncom.example.pardle.helper.admin\n--process\n" + *subject + "\n");
    // A subject the caller fixed is named as given, whatever its pid runs as now.
    PolkitAuthority pinned(
        {"com.example.pardle.helper.admin", tool, ::getpid(), std::nullopt, PolkitSubject{::getpid(), 4242, 1001}});
    // 4242 and 1001 are made up, so finding them in the arguments shows that the given subject was
    // not looked up again.
    std::optional<AuthorizationHandle> pinnedHandle;
    ASSERT_EQ(pinned.create(pinnedHandle), 0);
    EXPECT_EQ(pinned.copyRights(*pinnedHandle, "system.privilege.admin", "", 2), 0);
    EXPECT_EQ(readFile(folder.file("args")), "--action-id\ncom.example.pardle.helper.admin\n--process\n" +
                                                 std::to_string(::getpid()) + ",4242,1001\n");

    // The external form: 32 random bytes per reference, none once freed; destroying rights revokes.
    AuthorizationExternalForm form{}, other{};
    ASSERT_EQ(authority.makeExternalForm(*handle, form), 0);
    std::optional<AuthorizationHandle> second;
    ASSERT_EQ(authority.create(second), 0);
    ASSERT_EQ(authority.makeExternalForm(*second, other), 0);
    EXPECT_NE(form, other);
    // Freeing with destroyRights starts the tool once more. Its arguments replace the earlier
    // ones, so the file holds nothing but --revoke-temp.
    authority.free(*handle, AuthorizationFlags::destroyRights);
    EXPECT_EQ(readFile(folder.file("args")), "--revoke-temp\n");
    EXPECT_EQ(authority.makeExternalForm(*handle, form), AuthorizationStatusCode::internal);
    // "code" still holds 0, so the tool would grant this request if it were asked; internal shows
    // that the freed handle is turned down.
    EXPECT_EQ(authority.copyRights(*handle, "system.privilege.admin", "", 19), AuthorizationStatusCode::internal);
    PolkitAuthority missing({"a.helper.admin", folder.file("no-pkcheck"), 0});
    std::optional<AuthorizationHandle> h;
    ASSERT_EQ(missing.create(h), 0);
    EXPECT_EQ(missing.copyRights(*h, "system.privilege.admin", "", 19), AuthorizationStatusCode::internal);
}

// ---- systemd ----

TEST(HelperRegistrationSystemd, StatusOfShowOutput) {
    // A masked unit counts as not registered, although it is known to systemd. Empty output means
    // that nothing answered, which is kept apart from a unit that was not found.
    struct Case {
        std::string output;
        std::int64_t status;
    };
    const Case cases[] = {
        {"LoadState=loaded\nUnitFileState=enabled\n", ServiceStatusCode::enabled},
        {"LoadState=loaded\nUnitFileState=enabled-runtime\n", ServiceStatusCode::enabled},
        {"LoadState=loaded\nUnitFileState=disabled\n", ServiceStatusCode::notRegistered},
        {"LoadState=masked\nUnitFileState=masked\n", ServiceStatusCode::notRegistered},
        {"LoadState=not-found\nUnitFileState=\n", ServiceStatusCode::notFound},
        {"", ServiceStatusCode::noAnswer},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemdServiceManager::statusOfShowOutput(c.output), c.status) << c.output;
    // The .plist ending is dropped; .socket and .service are added to this name in the commands
    // checked below.
    EXPECT_EQ(SystemdServiceManager::unitBaseName("com.example.pardle.helper.plist"), "com.example.pardle.helper");
}

TEST(HelperRegistrationSystemd, SystemctlAndPkexecThroughFakeTools) {
    TempFolder folder;
    const std::string systemctl = folder.write(
        "systemctl",
        "#!/bin/sh\necho \"$@\" >> " + folder.file("calls") + "\necho LoadState=loaded\necho UnitFileState=enabled\n",
        0755);
    // Logs its call and then either refuses, if "deny" exists, or becomes the command it was
    // given. A permitted change is thus logged twice, first by pkexec and then by systemctl.
    const std::string pkexec =
        folder.write("pkexec",
                     "#!/bin/sh\necho pkexec \"$@\" >> " + folder.file("calls") + "\nif [ -e " + folder.file("deny") +
                         " ]; then echo 'Not authorized' >&2; exit 127; fi\nexec \"$@\"\n",
                     0755);
    ::mkdir(folder.file("marker").c_str(), 0755);
    // The third path has to exist for the manager to answer; the last manager in this test gets a
    // missing one.
    SystemdServiceManager manager({systemctl, pkexec, folder.file("marker")});
    EXPECT_EQ(manager.daemonStatus("com.example.pardle.helper.plist"), ServiceStatusCode::enabled);
    EXPECT_TRUE(manager.registerDaemon("com.example.pardle.helper.plist"));
    EXPECT_TRUE(manager.unregisterDaemon("com.example.pardle.helper.plist"));
    folder.write("deny", "");
    auto refused = manager.registerDaemon("com.example.pardle.helper.plist");
    ASSERT_FALSE(refused);
    // The error carries pkexec's exit code and its stderr text, without the newline that echo
    // added.
    EXPECT_EQ(refused.error(), (ServiceError{"register", 127, "Not authorized"}));
    // The status query runs systemctl directly, while changes go through pkexec. Registering
    // enables the socket alone; unregistering names the service too, so that --now also stops a
    // running one. The refused call at the end has no systemctl line after it.
    EXPECT_EQ(readFile(folder.file("calls")),
              "show -p LoadState -p UnitFileState -- com.example.pardle.helper.socket\n"
              "pkexec " +
                  systemctl +
                  " enable --now -- com.example.pardle.helper.socket\n"
                  "enable --now -- com.example.pardle.helper.socket\n"
                  "pkexec " +
                  systemctl +
                  " disable --now -- com.example.pardle.helper.socket com.example.pardle.helper.service\n"
                  "disable --now -- com.example.pardle.helper.socket com.example.pardle.helper.service\n"
                  "pkexec " +
                  systemctl + " enable --now -- com.example.pardle.helper.socket\n");

    SystemdServiceManager withoutSystemd({systemctl, pkexec, folder.file("no-marker")});
    EXPECT_EQ(withoutSystemd.daemonStatus("x.helper.plist"), ServiceStatusCode::noAnswer);
    EXPECT_FALSE(withoutSystemd.registerDaemon("x.helper.plist"));
}

}  // namespace
