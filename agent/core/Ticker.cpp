#include "agent/core/Ticker.h"

#include "support/ThreadName.h"

namespace agent {

Ticker::Ticker(std::string name, support::Clock& clock, support::Executor& executor, support::Duration first,
               std::optional<support::Duration> period, std::function<void()> tick)
    : thread_([name = std::move(name), &clock, &executor, first, period, tick = std::move(tick)](std::stop_token stop) {
          support::detail::nameCurrentThread(name);
          auto deadline = clock.deadlineAfter(first);
          while (clock.sleepUntil(deadline, stop) == support::WaitResult::timedOut) {
              executor.post([tick] { tick(); });
              if (!period) return;
              deadline = clock.deadlineAfter(*period);
          }
      }) {}

Ticker::~Ticker() {
    thread_.request_stop();
}

}  // namespace agent
