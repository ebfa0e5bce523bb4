#include "support/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "support/Precondition.h"
#include "support/ThreadName.h"

namespace support {

Duration durationFromSeconds(double seconds) noexcept {
    if (!(seconds > 0)) return Duration::zero();
    using Seconds = std::chrono::duration<double>;
    constexpr double largest = std::chrono::duration_cast<Seconds>(Duration::max()).count();
    if (seconds >= largest) return Duration::max();
    return std::chrono::duration_cast<Duration>(Seconds(seconds));
}

double secondsOf(Duration duration) noexcept {
    return std::chrono::duration<double>(duration).count();
}

namespace {

/// Why a wait that has returned did so (called with the lock held).
WaitResult classify(const std::function<bool()>& ready, const std::stop_token& stop) {
    if (ready()) return WaitResult::ready;
    if (stop.stop_requested()) return WaitResult::stopped;
    return WaitResult::timedOut;
}

/// Which of two timers fires first: the earlier deadline, then the one set first.
bool firesBefore(const detail::PendingTimer& a, const detail::PendingTimer& b) {
    return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
}

/// `delay` from now on the steady clock, saturating (a negative delay counts as zero).
SteadyTime steadyDeadline(Duration delay) {
    const auto now = std::chrono::steady_clock::now();
    if (delay <= Duration::zero()) return now;
    return delay >= SteadyTime::max() - now ? SteadyTime::max() : now + delay;
}

/// The real clocks' timers: one thread, started with the first timer, that waits for the earliest
/// deadline on the steady clock and hands each due timer to its executor, keeping a repeating one
/// again a period later. It lives as long as the program (it is never destroyed, so no timer thread
/// is joined while statics go away).
class TimerThread {
public:
    using Entry = detail::PendingTimer;
    static TimerThread& shared() {
        static auto* timers = new TimerThread;
        return *timers;
    }

    void add(Entry entry) {
        {
            std::lock_guard guard(mutex_);
            insert(std::move(entry));
        }
        changed_.notify_one();
    }

private:
    TimerThread()
        : thread_([this] {
              detail::nameCurrentThread("clock.timers");
              run();
          }) {
        thread_.detach();
    }

    /// Heap order: the timer that fires first on top.
    static bool later(const Entry& a, const Entry& b) { return firesBefore(b, a); }

    void insert(Entry entry) {
        entry.order = next_++;
        timers_.push_back(std::move(entry));
        std::push_heap(timers_.begin(), timers_.end(), later);
    }

    [[noreturn]] void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            if (timers_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const SteadyTime deadline = timers_.front().deadline;
            if (std::chrono::steady_clock::now() < deadline) {
                changed_.wait_until(lock, deadline);
                continue;
            }
            std::pop_heap(timers_.begin(), timers_.end(), later);
            Entry due = std::move(timers_.back());
            timers_.pop_back();
            lock.unlock();
            const bool again = detail::fire(due);
            lock.lock();
            if (again) {
                due.deadline = steadyDeadline(due.period);
                insert(std::move(due));
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> timers_;
    std::uint64_t next_ = 0;
    std::thread thread_;
};

}  // namespace

// ---- Clock ----

bool detail::fire(PendingTimer& timer) {
    auto executor = timer.executor.lock();
    if (timer.period > Duration::zero()) {
        if (timer.phase->load() != TimerPhase::pending) return false;
        if (!executor) {
            auto expected = TimerPhase::pending;
            timer.phase->compare_exchange_strong(expected, TimerPhase::done);
            return false;
        }
        executor->post([work = timer.work] { (*work)(); });
        return true;
    }
    // A one-off is handed over or cancelled, whichever comes first.
    auto expected = TimerPhase::pending;
    if (!timer.phase->compare_exchange_strong(expected, TimerPhase::done)) return false;
    if (executor) executor->post([work = std::move(timer.work)] { (*work)(); });
    return false;
}

Timer Clock::set(Duration delay, Duration period, std::weak_ptr<Executor> executor, Closure work) const {
    detail::PendingTimer timer{SteadyTime{},
                               0,
                               period,
                               std::move(executor),
                               std::make_shared<Closure>(std::move(work)),
                               std::make_shared<std::atomic<detail::TimerPhase>>(detail::TimerPhase::pending)};
    Timer handle(timer.phase);
    schedule(delay, std::move(timer));
    return handle;
}

Timer Clock::after(Duration delay, std::weak_ptr<Executor> executor, Closure work) const {
    return set(delay, Duration::zero(), std::move(executor), std::move(work));
}

Timer Clock::every(Duration first, Duration period, std::weak_ptr<Executor> executor, Closure work) const {
    return set(first, std::max(period, Duration(1)), std::move(executor), std::move(work));
}

void Clock::schedule(Duration delay, detail::PendingTimer timer) const {
    // The real clocks' steady time is the steady clock's; a clock of its own (the boot clock) keeps
    // the delay, measured on the steady clock.
    timer.deadline = steadyDeadline(delay);
    TimerThread::shared().add(std::move(timer));
}

SteadyTime Clock::deadlineAfter(Duration duration) const noexcept {
    SteadyTime start = steadyNow();
    if (duration <= Duration::zero()) return start;
    if (duration >= SteadyTime::max() - start) return SteadyTime::max();
    return start + duration;
}

WaitResult Clock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, Duration timeout,
                          std::stop_token stop, const std::function<bool()>& ready) {
    return waitUntil(lock, cv, deadlineAfter(timeout), std::move(stop), ready);
}

WaitResult Clock::sleepUntil(SteadyTime deadline, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    return waitUntil(lock, cv, deadline, std::move(stop), [] { return false; });
}

WaitResult Clock::sleepFor(Duration duration, std::stop_token stop) {
    return sleepUntil(deadlineAfter(duration), std::move(stop));
}

// ---- SystemClock ----

SystemClock& SystemClock::shared() {
    static SystemClock clock;
    return clock;
}

Date SystemClock::now() const {
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return Date::fromUnix(std::chrono::duration<double>(sinceEpoch).count());
}

SteadyTime SystemClock::steadyNow() const {
    return std::chrono::steady_clock::now();
}

WaitResult SystemClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv,
                                  SteadyTime deadline, std::stop_token stop, const std::function<bool()>& ready) {
    PARDLE_PRECONDITION(lock.owns_lock());
    if (deadline == SteadyTime::max()) {
        return cv.wait(lock, stop, ready) ? WaitResult::ready : classify(ready, stop);
    }
    return cv.wait_until(lock, stop, deadline, ready) ? WaitResult::ready : classify(ready, stop);
}

// ---- ManualClock ----

// The steady epoch is arbitrary; starting an hour in keeps "now minus a little" meaningful.
ManualClock::ManualClock(Date start)
    : wall_(start.sinceReferenceDate), steady_(std::chrono::duration_cast<Duration>(std::chrono::hours(1)).count()) {}

ManualClock::~ManualClock() {
    std::lock_guard guard(registryMutex_);
    PARDLE_PRECONDITION_MSG(waiters_.empty(), "a ManualClock was destroyed while threads wait on it");
}

Date ManualClock::now() const {
    return Date{wall_.load()};
}

SteadyTime ManualClock::steadyNow() const {
    return SteadyTime(Duration(steady_.load()));
}

void ManualClock::enroll(Waiter* waiter) {
    {
        std::lock_guard guard(registryMutex_);
        waiters_.push_back(waiter);
    }
    registryChanged_.notify_all();
}

void ManualClock::withdraw(Waiter* waiter) {
    std::lock_guard guard(registryMutex_);
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), waiter));
}

WaitResult ManualClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv,
                                  SteadyTime deadline, std::stop_token stop, const std::function<bool()>& ready) {
    PARDLE_PRECONDITION(lock.owns_lock());
    // Lock order: the registry's mutex is taken before a waiter's mutex (advance() holds the registry
    // while it wakes each waiter), so a waiter lets its own mutex go while it enrolls or withdraws.
    // The time is atomic, so checking the deadline needs only the waiter's mutex.
    Waiter self{lock.mutex(), &cv};
    while (true) {
        if (ready()) return WaitResult::ready;
        if (stop.stop_requested()) return WaitResult::stopped;
        if (steadyNow() >= deadline) return WaitResult::timedOut;
        lock.unlock();
        enroll(&self);
        lock.lock();
        // advance() stores the new time, then takes and releases this mutex before notifying, so
        // the check inside wait() cannot miss it.
        cv.wait(lock, stop, [&] { return ready() || steadyNow() >= deadline; });
        lock.unlock();
        withdraw(&self);
        lock.lock();
    }
}

void ManualClock::advance(Duration duration) {
    moveTime(duration);
    fireDueTimers();
}

void ManualClock::moveTime(Duration duration) {
    if (duration < Duration::zero()) duration = Duration::zero();
    std::lock_guard guard(registryMutex_);
    Duration::rep current = steady_.load();
    Duration::rep room = std::numeric_limits<Duration::rep>::max() - current;
    steady_.store(duration.count() >= room ? std::numeric_limits<Duration::rep>::max() : current + duration.count());
    wall_.store(wall_.load() + secondsOf(duration));
    for (Waiter* waiter : waiters_) {
        { std::lock_guard touch(*waiter->mutex); }
        waiter->cv->notify_all();
    }
}

void ManualClock::fireDueTimers() {
    // Work handed over may set timers of its own (an inline executor runs it at once): each round
    // takes the timers due now, earliest first, with no lock held while they are handed over. A
    // repeating timer is kept again a period after now, so it fires once per round at the most.
    while (true) {
        std::vector<detail::PendingTimer> due;
        {
            std::lock_guard guard(timersMutex_);
            const SteadyTime now = steadyNow();
            auto firstLater =
                std::stable_partition(timers_.begin(), timers_.end(),
                                      [now](const detail::PendingTimer& timer) { return timer.deadline <= now; });
            due.assign(std::make_move_iterator(timers_.begin()), std::make_move_iterator(firstLater));
            timers_.erase(timers_.begin(), firstLater);
        }
        if (due.empty()) return;
        std::sort(due.begin(), due.end(), firesBefore);
        for (auto& timer : due) {
            if (!detail::fire(timer)) continue;
            timer.deadline = deadlineAfter(timer.period);
            keep(std::move(timer));
        }
    }
}

void ManualClock::schedule(Duration delay, detail::PendingTimer timer) const {
    timer.deadline = deadlineAfter(delay);
    keep(std::move(timer));
}

void ManualClock::keep(detail::PendingTimer timer) const {
    {
        std::lock_guard guard(timersMutex_);
        timer.order = timerOrder_++;
        timers_.push_back(std::move(timer));
    }
    timersChanged_.notify_all();
}

size_t ManualClock::pendingTimerCount() const {
    std::lock_guard guard(timersMutex_);
    return countPending();
}

size_t ManualClock::countPending() const {
    return static_cast<size_t>(std::count_if(timers_.begin(), timers_.end(), [](const detail::PendingTimer& timer) {
        return timer.phase->load() == detail::TimerPhase::pending;
    }));
}

bool ManualClock::awaitTimers(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(timersMutex_);
    return timersChanged_.wait_for(lock, limit, [&] { return countPending() >= count; });
}

void ManualClock::setNow(Date date) {
    std::lock_guard guard(registryMutex_);
    wall_.store(date.sinceReferenceDate);
}

size_t ManualClock::waiterCount() const {
    std::lock_guard guard(registryMutex_);
    return waiters_.size();
}

bool ManualClock::awaitWaiters(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(registryMutex_);
    return registryChanged_.wait_for(lock, limit, [&] { return waiters_.size() >= count; });
}

}  // namespace support
