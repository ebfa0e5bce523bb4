// The helper as the tests start it: the program itself, with a scripted administrator authority and
// a clock that moves only when the test says so. Never installed.
//
//   PARDLE_HELPER_AUTHORITY=grant|deny   what the authority answers (deny when unset)
//   PARDLE_HELPER_RECORD_FOLDER=<path>   the journal's folder
//   PARDLE_HELPER_CLOCK_FD=<n>           a pipe: each line "<seconds> <waiters>" moves the clock on
//                                        once that many threads wait on it (the idle ticker, and
//                                        the frame watchdog while a frame is under way)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "helper/core/HelperProgram.h"
#include "platform/Logger.h"
#include "platform/services/AdminAuthority.h"
#include "platform/services/UnixSocket.h"
#include "support/Clock.h"

int main(int argc, char** argv) {
    helper::ProgramParts parts;
    parts.activatedDescriptor =
        platform::socketActivationDescriptor(std::getenv("LISTEN_PID"), std::getenv("LISTEN_FDS"), ::getpid());
    const char* grant = std::getenv("PARDLE_HELPER_AUTHORITY");
    const bool grants = grant && std::string(grant) == "grant";
    const char* clockFd = std::getenv("PARDLE_HELPER_CLOCK_FD");
    if (const char* record = std::getenv("PARDLE_HELPER_RECORD_FOLDER")) parts.recordFolder = std::string(record);
    ::clearenv();
    // Its log goes to standard error, where the tests read it, even where a journal listens.
    platform::installLogSink(std::make_shared<platform::StandardErrorSink>());
    static support::ManualClock clock;
    parts.clock = &clock;
    if (clockFd) {
        const int fd = std::atoi(clockFd);
        std::thread([fd] {
            FILE* input = ::fdopen(fd, "r");
            if (!input) return;
            double seconds = 0;
            unsigned waiters = 0;
            while (std::fscanf(input, "%lf %u", &seconds, &waiters) == 2 && clock.awaitWaiters(waiters))
                clock.advance(std::chrono::duration_cast<support::Duration>(std::chrono::duration<double>(seconds)));
        }).detach();
    }
    parts.authorityFor = [grants](const platform::PolkitSubject&,
                                  const std::string&) -> std::unique_ptr<platform::AdminAuthority> {
        auto authority = std::make_unique<platform::FakeAdminAuthority>();
        if (!grants) authority->queueCopyStatuses({platform::AuthorizationStatusCode::denied});
        return authority;
    };
    return helper::runHelper(std::vector<std::string>(argv, argv + argc), parts);
}
