/*
 * Provides one process-wide inline executor, and a manual one whose mutex-guarded queue runs
 * closures in posting order.
 */
#include "support/Executor.h"

#include <utility>

namespace support {

InlineExecutor& InlineExecutor::shared() {
    static InlineExecutor executor;
    return executor;
}

void ManualExecutor::post(Closure work) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
}

bool ManualExecutor::runOne() {
    Closure work;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return false;
        work = std::move(pending_.front());
        pending_.pop_front();
    }
    // Runs with the mutex released, so the closure may itself post here; holding it would
    // deadlock.
    work();
    return true;
}

size_t ManualExecutor::runAll() {
    size_t count = 0;
    while (runOne()) ++count;
    return count;
}

size_t ManualExecutor::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

}  // namespace support
