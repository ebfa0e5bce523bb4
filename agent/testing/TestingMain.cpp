// The agent as the tests start it: the program itself with a clock that moves only when the test
// says so. Never installed.
//
//   PARDLE_AGENT_CLOCK_FD=<n>   a pipe: each line "<seconds> <timers>" moves the clock on once that
//                               many timers are set on it
//
// The variable is taken out of the environment before anything starts: the children the agent
// runs (the measurement, the leftovers) are this program too, and one that found it would read its
// lines from whatever file it had open under that number (a rule of the catalog, say).
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "agent/tray/AgentProgram.h"
#include "support/Clock.h"

int main(int argc, char** argv) {
    static support::ManualClock clock;
    if (const char* clockFd = std::getenv("PARDLE_AGENT_CLOCK_FD")) {
        const int fd = std::atoi(clockFd);
        ::unsetenv("PARDLE_AGENT_CLOCK_FD");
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
