#pragma once
// The set-user-ID attack on the helper's administrator check, as another user would make it: the
// user connects, a child keeps the connection while the process that connected runs a set-user-ID
// root program that waits (root is then its effective user, the user still its real one), and the
// child asks for an administrator move. A helper that judges whoever the connected process runs
// as by now would judge root.
//
// The set-user-ID program is a root-owned copy of the tests' own waiting program (it waits until
// its standard input ends), made in a temporary folder on a mount that honours set-user-ID bits.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "cleanup/CleanupPlan.h"
#include "helper-protocol/HelperFrame.h"
#include "helper-protocol/HelperMessages.h"
#include "helper-protocol/HelperWire.h"
#include "helper/testing/RunningHelper.h"
#include "platform/services/UnixSocket.h"
#include "support/testing/TempFolder.h"

namespace helper::testing {

/// A set-user-ID root copy of the waiting program; none where no temporary folder honours
/// set-user-ID bits (the test is then skipped).
class SetUserIDWaiter {
public:
    static std::unique_ptr<SetUserIDWaiter> make() {
        std::unique_ptr<SetUserIDWaiter> waiter(new SetUserIDWaiter);
        struct statvfs mount {};
        if (::statvfs(waiter->folder_.path().c_str(), &mount) != 0 || (mount.f_flag & ST_NOSUID) != 0) return nullptr;
        ::chmod(waiter->folder_.path().c_str(), 0755);
        waiter->program_ = waiter->folder_.file("waiter");
        std::error_code error;
        std::filesystem::copy_file(PARDLE_HELPER_TEST_WAITER, waiter->program_, error);
        if (error || ::chown(waiter->program_.c_str(), 0, 0) != 0 || ::chmod(waiter->program_.c_str(), 04755) != 0)
            return nullptr;
        return waiter;
    }
    const std::string& program() const { return program_; }

private:
    SetUserIDWaiter() = default;
    support::testing::TempFolder folder_{"pardle-helper-setuid"};
    std::string program_;
};

struct AttackOutcome {
    enum class Kind {
        notAuthorized,  ///< the helper refused: not authorized
        moved,          ///< the helper moved the item
        otherFailure,   ///< the helper answered another failure (detail)
        noRoot,         ///< the connected process did not become root (set-user-ID bits ignored)
        broken,         ///< the attack itself failed (detail)
    };
    Kind kind = Kind::broken;
    std::string detail;
};

namespace attack_detail {

inline void report(int fd, char kind, const std::string& detail) {
    const std::string text = kind + detail;
    [[maybe_unused]] const auto written = ::write(fd, text.data(), text.size());
}

/// The effective user of a process from /proc/<pid>/status; -1 when unreadable.
inline long effectiveUserOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Uid:", 0) == 0) {
            unsigned long real = 0, effective = 0;
            if (std::sscanf(line.c_str() + 4, "%lu %lu", &real, &effective) == 2) return static_cast<long>(effective);
        }
    return -1;
}

}  // namespace attack_detail

/// The attack, run as `attacker` against the helper at `socketPath`: a move of `target` under
/// `ruleID` asked for by the child while its parent, the process that connected, runs `waiter`.
inline AttackOutcome moveAfterSetUserIDExec(const TestUser& attacker, const std::string& socketPath,
                                            const std::string& waiter, const cleanup::TrashTarget& target,
                                            const std::string& ruleID) {
    namespace HelperFrame = helper_protocol::HelperFrame;
    int result[2], execDone[2], waiterInput[2];
    if (::pipe2(result, O_CLOEXEC) != 0 || ::pipe2(execDone, O_CLOEXEC) != 0 || ::pipe2(waiterInput, O_CLOEXEC) != 0)
        return {AttackOutcome::Kind::broken, "pipe"};
    const std::string request = HelperFrame::encode(HelperFrame::Frame{
        HelperFrame::Kind::request, 2,
        std::string(helper_protocol::selectorName(helper_protocol::Selector::moveToTrash)), std::string(32, 'a'),
        helper_protocol::HelperWire::encode(helper_protocol::MoveRequest{target.path, target.kind, ruleID}), false});
    const std::string hello =
        HelperFrame::encode(HelperFrame::Frame{HelperFrame::Kind::request, 1, "helloWithReply:", "", "", false});
    // The keeper (root) reaps the attacker's processes, whichever of them ends first.
    const pid_t keeper = ::fork();
    if (keeper == 0) {
        ::close(result[0]);
        ::close(waiterInput[1]);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        const pid_t connected = ::fork();
        if (connected == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(attacker.gid) != 0 || ::setuid(attacker.uid) != 0) {
                attack_detail::report(result[1], 'b', "couldn't become the attacker");
                ::_exit(1);
            }
            auto stream = platform::UnixStream::connect(socketPath);
            if (stream) limitWaitingForReplies(*stream);
            // The greeting makes sure the helper has accepted this very process as its peer.
            if (!stream || !stream->writeAll(hello) || !HelperFrame::read(*stream)) {
                attack_detail::report(result[1], 'b', "no greeting");
                ::_exit(1);
            }
            const pid_t self = ::getpid();
            const pid_t asker = ::fork();
            if (asker == 0) {
                ::close(execDone[1]);
                char byte;
                // The end of this pipe closes when the parent's exec has replaced it (close-on-exec).
                while (::read(execDone[0], &byte, 1) > 0) {
                }
                if (attack_detail::effectiveUserOf(self) != 0) {
                    attack_detail::report(result[1], 'r', "");
                    ::_exit(0);
                }
                if (!stream->writeAll(request)) {
                    attack_detail::report(result[1], 'b', "couldn't send the request");
                    ::_exit(0);
                }
                auto reply = HelperFrame::read(*stream);
                if (!reply) {
                    attack_detail::report(result[1], 'b', "no reply");
                    ::_exit(0);
                }
                auto decoded =
                    helper_protocol::HelperWire::decode<helper_protocol::HelperReply<helper_protocol::MoveResult>>(
                        reply->body);
                if (!decoded) {
                    attack_detail::report(result[1], 'b', "an undecodable reply");
                    ::_exit(0);
                }
                const auto outcome = decoded->result();
                if (outcome)
                    attack_detail::report(result[1], 'm', outcome->trashPath);
                else if (outcome.error().notAuthorized)
                    attack_detail::report(result[1], 'n', "");
                else
                    attack_detail::report(result[1], 'f', outcome.error().detail.value_or(""));
                ::_exit(0);
            }
            ::close(execDone[0]);
            ::dup2(waiterInput[0], 0);
            char* argv[] = {const_cast<char*>(waiter.c_str()), nullptr};
            char* envp[] = {nullptr};
            ::execve(argv[0], argv, envp);
            ::_exit(127);
        }
        ::close(execDone[0]);
        ::close(execDone[1]);
        ::close(waiterInput[0]);
        ::close(result[1]);
        while (::wait(nullptr) > 0 || errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(result[1]);
    ::close(execDone[0]);
    ::close(execDone[1]);
    ::close(waiterInput[0]);
    AttackOutcome outcome;
    std::string text;
    // A safety net only: the attack answers as soon as the helper does.
    pollfd entry{result[0], POLLIN, 0};
    while (::poll(&entry, 1, 60'000) > 0) {
        char buffer[512];
        const ssize_t count = ::read(result[0], buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(result[0]);
    ::close(waiterInput[1]);  // the waiter ends
    ::waitpid(keeper, nullptr, 0);
    if (text.empty()) return {AttackOutcome::Kind::broken, "no outcome"};
    outcome.detail = text.substr(1);
    switch (text[0]) {
        case 'n':
            outcome.kind = AttackOutcome::Kind::notAuthorized;
            break;
        case 'm':
            outcome.kind = AttackOutcome::Kind::moved;
            break;
        case 'f':
            outcome.kind = AttackOutcome::Kind::otherFailure;
            break;
        case 'r':
            outcome.kind = AttackOutcome::Kind::noRoot;
            break;
        default:
            outcome.kind = AttackOutcome::Kind::broken;
    }
    return outcome;
}

}  // namespace helper::testing
