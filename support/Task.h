#pragma once
// Task<T>: a body run on its own std::jthread with a stop token, its result delivered as a Future.
// An exception escaping the body ends the program (std::terminate).

#include <concepts>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "support/Future.h"
#include "support/ThreadName.h"

namespace support {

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
