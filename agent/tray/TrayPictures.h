#pragma once
// The pictures of the agent's panel item, drawn for the panel at each size a host asks for (square,
// nothing squeezed): a disk with its hub, whose ring is filled from 12 o'clock clockwise as far as
// the system disk's free share (an empty ring while free space is not shown), or in load mode two
// gauges filled to the processor's and the memory's use. Each is drawn in the text colour on a
// ground of a contrasting colour, so that it reads on a light panel and on a dark one alike.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPalette>

#include "agent/core/MenuBarLabel.h"

namespace agent {

/// The sizes hosts ask for (16, 22, 24, 32 and 48 px) and, on a screen with a larger scale, those
/// sizes times the scale; ascending, each once.
QList<int> trayPictureSizes(qreal scale);
/// The item's picture, `pixels` square.
QImage drawTrayPicture(const MenuBarLabel& label, int pixels, const QColor& ink, const QColor& outline);
/// The item's pictures at every size of `trayPictureSizes`.
QList<QImage> trayPictures(const MenuBarLabel& label, qreal scale, const QColor& ink, const QColor& outline);
/// The ink (the palette's text colour) and the outline (its window colour, or white or black
/// where that is too close to the ink).
std::pair<QColor, QColor> trayColours(const QPalette& palette);
/// The pixel ratio of the primary screen, 1 when there is none.
qreal screenPixelRatio();

}  // namespace agent
