#pragma once
// Promise<T>/Future<T>: a value resolved exactly once and read by any number of waiters: blocking,
// with a deadline on a Clock, stop-token aware, or through continuations (then), run where the
// value is resolved or posted to an Executor. A continuation must not throw: an exception escaping
// it ends the program (std::terminate).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "support/Clock.h"
#include "support/Executor.h"
#include "support/Precondition.h"
#include "support/UniqueFunction.h"

namespace support {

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

}  // namespace support
