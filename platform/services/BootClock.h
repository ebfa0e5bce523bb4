#pragma once
// A clock whose steady time counts the time the machine spent asleep too (CLOCK_BOOTTIME), for
// idle limits that must not stretch across a suspend. Waits are cut into steps of at most a second
// and checked against the boot time after each, so a wait that spans a sleep ends on time.

#include "support/Clock.h"

namespace platform {

class BootClock final : public support::Clock {
public:
    static BootClock& shared();
    support::Date now() const override;
    support::SteadyTime steadyNow() const override;
    support::WaitResult waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv,
                                  support::SteadyTime deadline, std::stop_token stop,
                                  const std::function<bool()>& ready) override;
};

}  // namespace platform
