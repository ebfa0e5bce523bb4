#pragma once
// Where a popover opens: hanging from its button's bottom edge, centred on the button (where a
// popover's arrow points at it), and always on the screen: when the space below the button is too
// small and the space above is enough, it opens above the button instead; sideways it is moved
// in from the screen's edges.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace app {

/// The popover's top-left corner, in the coordinates of `anchor` and `screen` (both global).
QPoint popoverOrigin(const QRect& anchor, const QSize& popover, const QRect& screen);

}  // namespace app
