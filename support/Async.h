#pragma once
// The async kit:
// - Closure: a move-only void() callable (UniqueFunction<Signature> in general).
// - Executor: somewhere to post closures. SerialQueue runs them on its own thread, InlineExecutor at
//   once on the caller's thread, ManualExecutor when a test says so (the GUI hop is injected this way).
// - Promise<T>/Future<T>: a value resolved exactly once and read by any number of waiters: blocking,
//   with a deadline on a Clock, stop-token aware, or through continuations (then).
// - SerialQueue: one named thread running its closures one at a time in the order posted (an actor).
// - Task<T>: a body run on its own std::jthread with a stop token, its result delivered as a Future.
//
// Closures run by these types must not throw: an exception escaping a posted closure, a continuation
// or a Task's body ends the program (std::terminate). sync() is the exception: it hands an exception
// of its closure back to its caller.

#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "support/Clock.h"
#include "support/Precondition.h"

namespace support {

// ---- UniqueFunction / Closure ----

template <class Signature>
class UniqueFunction;

/// A move-only std::function: holds any callable, including one that owns move-only values.
template <class R, class... Args>
class UniqueFunction<R(Args...)> {
public:
    UniqueFunction() noexcept = default;
    UniqueFunction(std::nullptr_t) noexcept {}
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, UniqueFunction> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, Args...>) UniqueFunction(F&& f)
        : impl_(std::make_unique<Model<std::decay_t<F>>>(std::forward<F>(f))) {}

    UniqueFunction(UniqueFunction&&) noexcept = default;
    UniqueFunction& operator=(UniqueFunction&&) noexcept = default;

    R operator()(Args... args) {
        PARDLE_PRECONDITION(impl_ != nullptr);
        return impl_->call(std::forward<Args>(args)...);
    }
    explicit operator bool() const noexcept { return impl_ != nullptr; }

private:
    struct Concept {
        virtual ~Concept() = default;
        virtual R call(Args&&... args) = 0;
    };
    template <class F>
    struct Model final : Concept {
        F f;
        template <class G>
        explicit Model(G&& g) : f(std::forward<G>(g)) {}
        R call(Args&&... args) override { return std::invoke(f, std::forward<Args>(args)...); }
    };
    std::unique_ptr<Concept> impl_;
};

using Closure = UniqueFunction<void()>;

// ---- executors ----

class Executor {
public:
    virtual ~Executor() = default;
    /// Runs the closure later (or, for InlineExecutor, now), never concurrently with itself.
    virtual void post(Closure work) = 0;
};

/// Runs every closure at once, on the thread that posts it.
class InlineExecutor final : public Executor {
public:
    static InlineExecutor& shared();
    void post(Closure work) override { work(); }
};

/// Keeps posted closures until a test runs them, on the test's thread. Safe to post from any thread.
class ManualExecutor final : public Executor {
public:
    void post(Closure work) override;
    /// Runs the oldest pending closure; false when there was none.
    bool runOne();
    /// Runs closures until none is pending, including those posted meanwhile; returns how many ran.
    size_t runAll();
    size_t pendingCount() const;

private:
    mutable std::mutex mutex_;
    std::deque<Closure> pending_;
};

// ---- Promise / Future ----

template <class T>
class Future;
template <class T>
class Promise;

namespace detail {

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct FutureState {
    std::mutex mutex;
    std::condition_variable_any resolvedCondition;
    std::optional<Stored<T>> value;  // set once, never changed afterwards
    std::vector<UniqueFunction<void(const Stored<T>&)>> continuations;

    bool resolve(Stored<T>&& v) {
        std::vector<UniqueFunction<void(const Stored<T>&)>> due;
        {
            std::lock_guard lock(mutex);
            if (value) return false;
            value.emplace(std::move(v));
            due.swap(continuations);
        }
        resolvedCondition.notify_all();
        for (auto& continuation : due) continuation(*value);
        return true;
    }

    void onResolved(UniqueFunction<void(const Stored<T>&)> continuation) {
        {
            std::lock_guard lock(mutex);
            if (!value) {
                continuations.push_back(std::move(continuation));
                return;
            }
        }
        continuation(*value);
    }

    bool isResolved() {
        std::lock_guard lock(mutex);
        return value.has_value();
    }
};

template <class T, class F>
struct ContinuationResultOf {
    using type = std::invoke_result_t<F&, const T&>;
};
template <class F>
struct ContinuationResultOf<void, F> {
    using type = std::invoke_result_t<F&>;
};
template <class T, class F>
using ContinuationResult = typename ContinuationResultOf<T, std::decay_t<F>>::type;

/// Calls fn with the value (or with nothing for void) and resolves next with its result.
template <class T, class R, class F>
void fulfil(const Promise<R>& next, F& fn, const Stored<T>& value) {
    auto call = [&]() -> decltype(auto) {
        if constexpr (std::is_void_v<T>) {
            (void)value;
            return fn();
        } else {
            return fn(value);
        }
    };
    if constexpr (std::is_void_v<R>) {
        call();
        next.resolve();
    } else {
        next.resolve(call());
    }
}

}  // namespace detail

/// The reading side of a value that is resolved exactly once. Copies share the value; any number of
/// threads may wait on it. A Future made by Future() is empty (valid() is false) and may not be used.
template <class T>
class Future {
public:
    using Value = detail::Stored<T>;

    Future() = default;

    bool valid() const noexcept { return state_ != nullptr; }
    bool isReady() const { return checked().isResolved(); }

    /// Blocks until the value exists.
    void wait() const {
        auto& state = checked();
        std::unique_lock lock(state.mutex);
        state.resolvedCondition.wait(lock, [&] { return state.value.has_value(); });
    }
    /// Blocks until the value exists (ready) or stop is stopped (stopped).
    WaitResult wait(std::stop_token stop) const {
        auto& state = checked();
        std::unique_lock lock(state.mutex);
        bool ready = state.resolvedCondition.wait(lock, stop, [&] { return state.value.has_value(); });
        return ready ? WaitResult::ready : WaitResult::stopped;
    }
    /// Blocks until the value exists (ready), stop is stopped (stopped) or the deadline passes on the
    /// clock (timedOut).
    WaitResult waitUntil(Clock& clock, SteadyTime deadline, std::stop_token stop = {}) const {
        auto& state = checked();
        std::unique_lock lock(state.mutex);
        return clock.waitUntil(lock, state.resolvedCondition, deadline, std::move(stop),
                               [&] { return state.value.has_value(); });
    }
    WaitResult waitFor(Clock& clock, Duration timeout, std::stop_token stop = {}) const {
        return waitUntil(clock, clock.deadlineAfter(timeout), std::move(stop));
    }

    /// Waits, then gives the value (a reference that stays valid while a Future or Promise of it exists).
    decltype(auto) get() const {
        wait();
        if constexpr (std::is_void_v<T>) {
            return;
        } else {
            return static_cast<const T&>(*state_->value);
        }
    }
    /// The value when it exists, else nullptr; never blocks.
    const Value* tryGet() const {
        auto& state = checked();
        std::lock_guard lock(state.mutex);
        return state.value ? &*state.value : nullptr;
    }

    /// Runs the continuation with the value (const T&, or no argument for Future<void>) once it
    /// exists: on the thread that resolves it, or at once on this thread when it already exists.
    /// Continuations added before the value exists run in the order they were added. Returns the
    /// Future of the continuation's result.
    template <class F>
    auto then(F&& continuation) const -> Future<detail::ContinuationResult<T, F>> {
        using R = detail::ContinuationResult<T, F>;
        Promise<R> next;
        Future<R> result = next.future();
        checked().onResolved([next, fn = std::forward<F>(continuation)](const Value& value) mutable {
            detail::fulfil<T>(next, fn, value);
        });
        return result;
    }
    /// As then(continuation), but the continuation is posted to the executor (which must outlive
    /// the value's resolution).
    template <class F>
    auto then(Executor& executor, F&& continuation) const -> Future<detail::ContinuationResult<T, F>> {
        using R = detail::ContinuationResult<T, F>;
        Promise<R> next;
        Future<R> result = next.future();
        std::weak_ptr<detail::FutureState<T>> weak = state_;
        checked().onResolved([next, weak, &executor, fn = std::forward<F>(continuation)](const Value&) mutable {
            // Whoever resolves or reads the value holds the state, so it is alive here.
            auto state = weak.lock();
            executor.post([next, state, fn = std::move(fn)]() mutable { detail::fulfil<T>(next, fn, *state->value); });
        });
        return result;
    }

private:
    friend class Promise<T>;
    explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}
    detail::FutureState<T>& checked() const {
        PARDLE_PRECONDITION_MSG(state_ != nullptr, "an empty Future was used");
        return *state_;
    }

    std::shared_ptr<detail::FutureState<T>> state_;
};

/// The writing side. Copies share one value. The first resolve wins: a later resolve changes nothing
/// and returns false, so a result and a time-out may race to resolve the same promise. A promise
/// that is never resolved leaves its waiters waiting: wait with a stop token or a deadline where
/// that can happen.
template <class T>
class Promise {
public:
    using Value = detail::Stored<T>;

    Promise() : state_(std::make_shared<detail::FutureState<T>>()) {}

    Future<T> future() const { return Future<T>(state_); }

    /// Stores the value, wakes the waiters, then runs the continuations on this thread.
    bool resolve(Value value) const requires(!std::is_void_v<T>) { return state_->resolve(std::move(value)); }
    bool resolve() const requires(std::is_void_v<T>) { return state_->resolve(std::monostate{}); }
    bool isResolved() const { return state_->isResolved(); }

private:
    std::shared_ptr<detail::FutureState<T>> state_;
};

template <class T>
Future<std::decay_t<T>> makeReadyFuture(T&& value) {
    Promise<std::decay_t<T>> promise;
    promise.resolve(std::forward<T>(value));
    return promise.future();
}
inline Future<void> makeReadyFuture() {
    Promise<void> promise;
    promise.resolve();
    return promise.future();
}

// ---- threads ----

/// The form of a thread's name that fits the kernel's 15 bytes: the name itself when it fits; else
/// its last dot-separated parts that fit ("Uninstaller.io.background" → "io.background"); else its
/// first 15 bytes, cut at a character boundary.
std::string shortThreadName(std::string_view name);

namespace detail {
/// Names the calling thread (its short form) for debuggers, ps and crash reports.
void nameCurrentThread(std::string_view name);
}  // namespace detail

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

/// A body run on its own thread with a stop token, like a task that can be cancelled. The body
/// (std::stop_token) -> T decides what cancellation returns. Destroying the Task stops the token and
/// waits for the body to end.
template <class T>
class Task {
public:
    template <class F>
    requires std::invocable < std::decay_t<F>
    &, std::stop_token > explicit Task(F&& body, std::string name = {}) {
        Promise<T> promise;
        future_ = promise.future();
        thread_ =
            std::jthread([promise, body = std::forward<F>(body), name = std::move(name)](std::stop_token stop) mutable {
                if (!name.empty()) detail::nameCurrentThread(name);
                if constexpr (std::is_void_v<T>) {
                    body(std::move(stop));
                    promise.resolve();
                } else {
                    promise.resolve(body(std::move(stop)));
                }
            });
    }
    Task(Task&&) noexcept = default;
    Task& operator=(Task&&) noexcept = default;

    Future<T> future() const { return future_; }
    /// Asks the body to stop (it sees its stop token stopped); does not wait.
    void cancel() { thread_.request_stop(); }
    std::stop_token stopToken() const { return thread_.get_stop_token(); }

private:
    Future<T> future_;
    std::jthread thread_;
};

}  // namespace support
