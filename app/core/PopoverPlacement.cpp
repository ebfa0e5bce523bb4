#include "app/core/PopoverPlacement.h"

#include <algorithm>

namespace app {

QPoint popoverOrigin(const QRect& anchor, const QSize& popover, const QRect& screen) {
    // Centred on the button, then moved in from the screen's edges (its left edge wins when the
    // popover is wider than the screen).
    int x = anchor.center().x() - popover.width() / 2;
    x = std::max(screen.left(), std::min(x, screen.right() + 1 - popover.width()));
    // Below the button; above it when only that fits; else as far down as the screen allows.
    const int below = anchor.bottom() + 1;
    const int above = anchor.top() - popover.height();
    int y = below;
    if (below + popover.height() > screen.bottom() + 1) {
        if (above >= screen.top())
            y = above;
        else
            y = std::max(screen.top(), screen.bottom() + 1 - popover.height());
    }
    return {x, y};
}

}  // namespace app
