/*
 * Keeps one shown flag for the button and the popover, and times closings to tell a closing click
 * from an opening one.
 */
#include "app/core/PopoverToggle.h"

namespace app {

PopoverToggle::PopoverToggle(std::shared_ptr<const support::Clock> clock) : clock_(std::move(clock)) {}

void PopoverToggle::setShown(bool shown) {
    // Tested before the flag is overwritten; hiding a hidden popover keeps the earlier time.
    if (isShown_ && !shown) closedAt_ = clock_->steadyNow();
    isShown_ = shown;
}

void PopoverToggle::toggle() {
    if (isShown_) {
        setShown(false);
    } else if (!closedAt_) {
        isShown_ = true;
    } else if (clock_->steadyNow() - *closedAt_ < support::durationFromSeconds(reopenGuardSeconds)) {
        closedAt_.reset();
    } else {
        isShown_ = true;
    }
}

}  // namespace app
