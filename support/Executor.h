#pragma once
// Executor: somewhere to post closures. InlineExecutor runs them at once on the caller's thread,
// ManualExecutor when a test says so (the GUI hop is injected this way); SerialQueue (its own
// header) on its own thread. Closures run by executors must not throw: an exception escaping a
// posted closure ends the program (std::terminate).

#include <cstddef>
#include <deque>
#include <mutex>

#include "support/UniqueFunction.h"

namespace support {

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

}  // namespace support
