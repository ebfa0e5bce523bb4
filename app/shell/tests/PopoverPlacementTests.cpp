// Where a popover opens: below its button and centred on it, above it when only that fits, and
// always inside the screen.
#include <gtest/gtest.h>

#include "app/core/PopoverPlacement.h"

namespace app {
namespace {

TEST(PopoverPlacement, BelowTheButtonCentredAndKeptOnTheScreen) {
    const QRect screen(0, 0, 1280, 800);
    const QSize popover(420, 320);
    struct Case {
        const char* name;
        QRect button;
        QPoint origin;
    };
    const Case cases[] = {
        {"room below: hangs from the bottom edge, centred", QRect(400, 100, 120, 24), QPoint(249, 124)},
        {"near the left edge: moved in", QRect(10, 100, 120, 24), QPoint(0, 124)},
        {"near the right edge: moved in", QRect(1200, 100, 70, 24), QPoint(860, 124)},
        {"no room below: above the button", QRect(400, 700, 120, 24), QPoint(249, 380)},
        {"room neither below nor above: as low as the screen allows", QRect(400, 300, 120, 300), QPoint(249, 480)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint origin = popoverOrigin(c.button, popover, screen);
        EXPECT_EQ(origin, c.origin);
        EXPECT_TRUE(screen.contains(QRect(origin, popover))) << origin.x() << "," << origin.y();
    }
    // A screen that does not start at zero (a second monitor), and one narrower than the popover.
    EXPECT_EQ(popoverOrigin(QRect(1300, 50, 40, 20), popover, QRect(1280, 0, 1024, 768)), QPoint(1280, 70));
    EXPECT_EQ(popoverOrigin(QRect(100, 50, 40, 20), popover, QRect(0, 0, 300, 768)).x(), 0);
}

}  // namespace
}  // namespace app
