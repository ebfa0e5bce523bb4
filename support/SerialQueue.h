#pragma once
// SerialQueue: one named thread running its closures one at a time in the order posted (an actor).
// Posted closures must not throw: an exception escaping one ends the program (std::terminate).
// sync() is the exception: it hands an exception of its closure back to its caller.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "support/Executor.h"
#include "support/Future.h"
#include "support/Precondition.h"
#include "support/ThreadName.h"
#include "support/UniqueFunction.h"

namespace support {

/// One thread running closures one at a time, in the order they were posted (an actor's executor).
class SerialQueue final : public Executor {
public:
    /// What destruction does with closures that have not started: `drain` runs them all (and the
    /// ones they post meanwhile) before the thread ends; `cancel` stops the stop token at once, lets
    /// the running closure finish and destroys the rest unrun (later posts are dropped too).
    enum class Shutdown { drain, cancel };

    explicit SerialQueue(std::string name, Shutdown shutdown = Shutdown::drain);
    /// Shuts down as chosen and joins the thread. Destroying a queue from its own thread is a
    /// precondition failure.
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    /// The full name, as given ("helper.changes").
    const std::string& name() const noexcept { return name_; }
    /// The name the kernel shows for the thread (shortThreadName of name()).
    const std::string& threadName() const noexcept { return threadName_; }

    void post(Closure work) override;
    void async(Closure work) { post(std::move(work)); }

    /// Runs fn on the queue, after everything posted before it, and returns its result (an exception
    /// it throws is thrown here). Calling it from the queue's own thread would wait forever: that
    /// is a precondition failure.
    template <class F>
    std::invoke_result_t<F&> sync(F&& fn) {
        PARDLE_PRECONDITION_MSG(!isCurrent(), "sync onto the serial queue that is running the caller");
        using R = std::invoke_result_t<F&>;
        std::packaged_task<R()> task([&fn]() -> R { return std::invoke(fn); });
        std::future<R> result = task.get_future();
        post(std::move(task));
        return result.get();
    }

    /// Posts fn and gives its result as a Future (never resolved when a cancelling shutdown drops it).
    template <class F>
    auto submit(F&& fn) -> Future<std::invoke_result_t<std::decay_t<F>&>> {
        using R = std::invoke_result_t<std::decay_t<F>&>;
        Promise<R> promise;
        Future<R> result = promise.future();
        post([promise, fn = std::forward<F>(fn)]() mutable {
            if constexpr (std::is_void_v<R>) {
                fn();
                promise.resolve();
            } else {
                promise.resolve(fn());
            }
        });
        return result;
    }

    /// Whether the caller runs on this queue's thread.
    bool isCurrent() const noexcept { return std::this_thread::get_id() == thread_.get_id(); }
    /// Stopped when a cancelling shutdown begins, or once a draining shutdown has run everything:
    /// long closures check it to end early.
    std::stop_token stopToken() const noexcept { return thread_.get_stop_token(); }

private:
    void run(std::stop_token stop);

    std::string name_;
    std::string threadName_;
    Shutdown shutdown_;
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::deque<Closure> pending_;
    bool closing_ = false;
    std::jthread thread_;  // last: the thread starts once everything above exists
};

}  // namespace support
