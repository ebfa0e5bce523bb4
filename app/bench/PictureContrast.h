#pragma once
// The contrast check of the pictures: every text a label, button or list cell shows must stand out
// from the background behind it by at least 4.5:1, measured on the pixels the widgets draw.
//
// A text is measured on a drawing of the widget at several times its size (`measureScale`), where
// a letter's strokes are several pixels wide: there the strongest ink is the text's own colour,
// whatever the font and wherever its edges fall on the picture's pixels. In the picture itself a
// thin letter ("~", "↓", "i") drawn with smoothed edges may cover no pixel fully and read lighter
// than its colour, by an amount that depends on the font, its hinting and the letter's position.

#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class QAbstractItemView;
class QColor;
class QModelIndex;
class QWidget;

namespace app_bench {

/// The contrast ratio of two colours: (L1 + 0.05) / (L2 + 0.05) of their relative luminances, the
/// lighter first (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

/// The least contrast a text may have against its background.
inline constexpr double leastTextContrast = 4.5;

/// How many times finer than the picture the texts are measured.
inline constexpr int measureScale = 3;

/// The part of `widget`'s `rect` (its own coordinates) that its ancestors up to `root` leave
/// visible, in root coordinates.
QRect visibleArea(QWidget& root, QWidget* widget, QRect rect);

/// Calls `visit` with each cell of the view's first 200 rows that is in sight in its viewport, and
/// the part of it in sight (the viewport's coordinates).
void forEachShownCell(const QAbstractItemView& view,
                      const std::function<void(const QModelIndex&, const QRect&)>& visit);

/// `widget` drawn as its picture shows it, at `scale` times its size (the image's device pixel
/// ratio is `scale`).
QImage drawnAt(QWidget& widget, int scale = measureScale);

struct TextContrast {
    QString text;
    /// Where the text is, in the widget's coordinates (the picture's at its own size).
    QRect area;
    /// Of the text's ink against the background it is drawn on (see `inkContrast`).
    double ratio = 0;
};

/// The contrast of every text `root` shows through an enabled, visible label, button or item view
/// cell, measured in `drawing`, the root drawn at its device pixel ratio (see `drawnAt`).
std::vector<TextContrast> textContrasts(QWidget& root, const QImage& drawing);

/// The least contrast a checkbox's indicator (its outline, or its check) may have against its fill.
inline constexpr double leastIndicatorContrast = 3.0;

/// The contrast of every checkbox indicator `root` shows, enabled and visible, through a checkbox
/// or a checkable item view cell, measured in `drawing` as `textContrasts` does; `text` names the
/// box.
std::vector<TextContrast> indicatorContrasts(QWidget& root, const QImage& drawing);

/// The contrast of the ink in `area` (in the image's pixels) of `image` against the background it
/// is drawn on, the area's most common colour: the ink is the strongest colour that more than
/// `strayPixels` pixels of the area reach, so that a few stray pixels (an edge of a neighbour's
/// frame) do not count. 21 for an area outside the image. The same pixels give the same ratio,
/// whatever their order.
double inkContrast(const QImage& image, const QRect& area, int strayPixels = 2);

/// The stray pixels `inkContrast` allows in a drawing at `scale`: two pixels of the picture.
int strayPixelsAt(int scale);

}  // namespace app_bench
