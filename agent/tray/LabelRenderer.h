#pragma once
// Draws the panel item's row (symbols and texts of a MenuBarLabel) into an image: one colour
// (black) on transparent, used as a mask so that the panel tints it, at the given pixel ratio (the
// screen's, 2 without a screen). The row has its ideal size: nothing is stretched or squeezed.

#include <QImage>
#include <QPainter>
#include <QSizeF>
#include <string>

#include "agent/core/MenuBarLabel.h"

namespace agent {

/// The row's size in points.
QSizeF labelSize(const MenuBarLabel& label);
/// The row drawn at `ratio` pixels per point; the image's device pixel ratio is `ratio`.
QImage renderLabel(const MenuBarLabel& label, qreal ratio);
/// The pixel ratio of the primary screen, 2 when there is none.
qreal screenPixelRatio();
/// One of the agent's symbols ("internaldrive", "cpu", "memorychip") in the box, in the pen's colour.
void drawSymbol(QPainter& painter, const std::string& symbol, const QRectF& box);

}  // namespace agent
