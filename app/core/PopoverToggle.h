#pragma once
// The state of a button that opens and closes a popover. A click outside a shown popover closes it
// before the button's own action runs; when that click was on the button, the action must not open
// the popover again, so a toggle within half a second of the popover closing only forgets the
// closing. Time comes from the clock (a manual one in tests).

#include <memory>
#include <optional>

#include "support/Clock.h"

namespace app {

class PopoverToggle {
public:
    /// The guard after a closing during which the button does not reopen the popover.
    static constexpr double reopenGuardSeconds = 0.5;

    explicit PopoverToggle(std::shared_ptr<const support::Clock> clock);

    bool isShown() const { return isShown_; }
    /// When the popover last went from shown to hidden; none for a new toggle or after the guard
    /// swallowed a click.
    const std::optional<support::SteadyTime>& closedAt() const { return closedAt_; }

    /// The presentation binding: going from shown to hidden notes the time; nothing else does.
    void setShown(bool shown);
    /// The button's action.
    void toggle();

private:
    std::shared_ptr<const support::Clock> clock_;
    bool isShown_ = false;
    std::optional<support::SteadyTime> closedAt_;
};

}  // namespace app
