#pragma once
// A timer on an injectable clock: a thread of its own waits for the first delay, posts the tick to
// an executor, then (when repeating) waits one period after another. Destroying it stops the wait
// and joins the thread; ticks already posted stay posted.

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "support/Clock.h"
#include "support/Executor.h"

namespace agent {

class Ticker {
public:
    Ticker(std::string name, support::Clock& clock, support::Executor& executor, support::Duration first,
           std::optional<support::Duration> period, std::function<void()> tick);
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

private:
    std::jthread thread_;
};

}  // namespace agent
