#pragma once
// Waiting for input on several descriptors at once, and the wake-up that ends such a wait from
// another thread: the pieces of an event loop.
//
//     platform::WakeSignal wake;          // another thread calls wake.wake()
//     std::vector<int> watched{wake.descriptor(), listener.descriptor()};
//     auto ready = platform::waitForInput(watched);   // ready[i]: watched[i] has input or hung up
//     if (ready && (*ready)[0]) wake.drain();

#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "support/Result.h"

namespace platform {

/// A wake-up another thread (or a signal handler) can give: a non-blocking, close-on-exec pipe.
class WakeSignal {
public:
    WakeSignal();
    /// Whether the pipe could be made.
    bool valid() const noexcept { return reader_.valid(); }
    /// The descriptor to wait on: it has input once wake() was called and until drain().
    int descriptor() const noexcept { return reader_.get(); }
    /// Wakes whoever waits on descriptor(). Safe from any thread.
    void wake() const noexcept;
    /// Takes the wake-ups given so far.
    void drain() const noexcept;

private:
    UniqueFd reader_;
    UniqueFd writer_;
};

/// Waits until at least one of the descriptors has input, has hung up or failed (or `timeout`
/// passed: none given waits for ever); answers for each descriptor whether it is ready. EINTR is
/// waited through. A failure names "poll".
support::Result<std::vector<bool>, SystemError> waitForInput(
    std::span<const int> descriptors, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

}  // namespace platform
