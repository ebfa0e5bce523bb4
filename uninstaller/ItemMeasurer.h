#pragma once
// Measuring one application or leftover item, and the two serial lanes on which the uninstaller's
// blocking work runs off the main thread.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "node-model/NodeValues.h"
#include "support/Future.h"
#include "support/SerialQueue.h"

namespace uninstaller {

namespace ItemMeasurer {

/// The item's allocated, logical and freeable bytes: a link or a non-folder by itself; a folder
/// (passed as `directory` and still one) with everything below it, hard links and full clones
/// counted once. Nothing when the item is gone, or its folder cannot be walked and nothing was
/// counted. Blocks the calling thread.
std::optional<node_model::NodeSizes> measure(const std::string& path, node_model::NodeKind kind,
                                             bool yieldsToOtherWork);

}  // namespace ItemMeasurer

namespace UninstallerIO {

enum class Lane { waitedFor, background };

/// The lane's queue: "Uninstaller.io" or "Uninstaller.io.background", made on first use and kept for
/// the life of the process. Closures on one lane run one at a time in the order sent; the
/// background lane's thread yields its disk reads to other work.
support::SerialQueue& queue(Lane lane);

/// Runs the body on the lane's thread; its result arrives through the future.
template <class Body>
support::Future<std::invoke_result_t<Body&>> run(Lane lane, Body body) {
    using Result = std::invoke_result_t<Body&>;
    support::Promise<Result> promise;
    auto future = promise.future();
    queue(lane).post([promise = std::move(promise), body = std::move(body)]() mutable {
        if constexpr (std::is_void_v<Result>) {
            body();
            promise.resolve();
        } else {
            promise.resolve(body());
        }
    });
    return future;
}

}  // namespace UninstallerIO

}  // namespace uninstaller
