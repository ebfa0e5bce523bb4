/*
 * Runs timers whose threads only wait and post; the callback itself runs wherever the executor
 * runs it. Ticker's timing is fixed when it is built. DelayedCall takes new requests from other
 * threads: deadline_ and generation_, both guarded by mutex_, hold the latest one, and changed_
 * wakes the thread to read it. The clock and the executor are held by reference and have to
 * outlive the timer.
 */
#include "agent/core/Ticker.h"

#include "support/ThreadName.h"

namespace agent {

Ticker::Ticker(std::string name, support::Clock& clock, support::Executor& executor, support::Duration first,
               std::optional<support::Duration> period, std::function<void()> tick)
    : thread_([name = std::move(name), &clock, &executor, first, period, tick = std::move(tick)](std::stop_token stop) {
          support::detail::nameCurrentThread(name);
          auto deadline = clock.deadlineAfter(first);
          while (clock.sleepUntil(deadline, stop) == support::WaitResult::timedOut) {
              // The closure holds its own copy of the tick, so it can still run after the Ticker
              // is gone.
              executor.post([tick] { tick(); });
              if (!period) return;
              // Counted from after the post, so a late wake-up delays the later ticks instead of
              // bunching them.
              deadline = clock.deadlineAfter(*period);
          }
      }) {}

Ticker::~Ticker() {
    thread_.request_stop();
}

}  // namespace agent

namespace agent {

DelayedCall::DelayedCall(std::string name, support::Clock& clock, support::Executor& executor,
                         std::function<void()> call)
    : clock_(clock), executor_(executor), call_(std::move(call)) {
    thread_ = std::jthread([this, name = std::move(name)](std::stop_token stop) {
        support::detail::nameCurrentThread(name);
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            if (!deadline_) {
                clock_.waitUntil(lock, changed_, support::SteadyTime::max(), stop,
                                 [&] { return deadline_.has_value(); });
                continue;
            }
            // Remembers which request this wait belongs to. The number changes even if a new
            // deadline equals the old one, so a call that was replaced or cancelled isn't posted
            // by the old wait.
            const auto generation = generation_;
            const auto result =
                clock_.waitUntil(lock, changed_, *deadline_, stop, [&] { return generation_ != generation; });
            if (result == support::WaitResult::timedOut && generation_ == generation) {
                // Cleared before posting: isScheduled() turns false once the call is handed over,
                // and cancel() can't take it back from there.
                deadline_.reset();
                executor_.post([call = call_] { call(); });
            }
        }
    });
}

DelayedCall::~DelayedCall() {
    // The join follows when thread_ is destroyed. It is declared last and so goes first, while the
    // mutex and the condition its thread uses still exist.
    thread_.request_stop();
    changed_.notify_all();
}

void DelayedCall::schedule(support::Duration delay) {
    {
        std::lock_guard lock(mutex_);
        deadline_ = clock_.deadlineAfter(delay);
        ++generation_;
    }
    changed_.notify_all();
}

void DelayedCall::cancel() {
    {
        std::lock_guard lock(mutex_);
        deadline_.reset();
        ++generation_;
    }
    changed_.notify_all();
}

bool DelayedCall::isScheduled() const {
    std::lock_guard lock(mutex_);
    return deadline_.has_value();
}

}  // namespace agent
