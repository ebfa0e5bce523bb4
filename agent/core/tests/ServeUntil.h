#pragma once
// Tests on the Qt event loop: serving it until something has happened.

#include <QCoreApplication>
#include <chrono>
#include <functional>

namespace agent::testing {

/// Serves the event loop until the condition holds; false when it still does not after `limit` (a
/// safety limit against a hung test, not a timing).
inline bool serveUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

}  // namespace agent::testing
