#pragma once
// The cleanup engine's io queue: one process-wide serial queue, "org.pardle.Pardle.cleanup.io", on which all blocking
// file work of the engine runs (last checks, moves, journal writes, put back, the Trash), so no two
// of these operations touch the file system at the same moment.

#include <type_traits>
#include <utility>

#include "support/SerialQueue.h"

namespace cleanup::IoQueue {

/// The queue, created on first use and never released.
support::SerialQueue& shared();

/// Runs the body on the io queue after everything submitted before it and waits for its value (an
/// exception the body throws is thrown here). A body that has started always runs to its end;
/// callers check for cancellation between bodies. Must not be called from a body on the queue.
template <class F>
std::invoke_result_t<F&> run(F&& body) {
    return shared().sync(std::forward<F>(body));
}

/// Submits the body and gives its value as a future, for callers that wait in their own way.
template <class F>
auto submit(F&& body) {
    return shared().submit(std::forward<F>(body));
}

}  // namespace cleanup::IoQueue
