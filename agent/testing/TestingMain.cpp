// The agent as the tests start it: the program itself with a clock that moves only when the test
// says so. Never installed.
//
//   PARDLE_AGENT_CLOCK_FD=<n>   a pipe: each line "<seconds> <timers>" moves the clock on once that
//                               many timers are set on it
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "agent/tray/AgentProgram.h"
#include "support/Clock.h"

int main(int argc, char** argv) {
    static support::ManualClock clock;
    if (const char* clockFd = std::getenv("PARDLE_AGENT_CLOCK_FD")) {
        const int fd = std::atoi(clockFd);
        std::thread([fd] {
            FILE* input = ::fdopen(fd, "r");
            if (!input) return;
            double seconds = 0;
            unsigned timers = 0;
            while (std::fscanf(input, "%lf %u", &seconds, &timers) == 2 && clock.awaitTimers(timers))
                clock.advance(seconds);
        }).detach();
    }
    agent::ProgramParts parts;
    parts.clock = &clock;
    return agent::runAgent(argc, argv, parts);
}
