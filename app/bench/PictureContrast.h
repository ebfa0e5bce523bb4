#pragma once
// The contrast check of the pictures: every text a label, button or list cell shows must stand out
// from the background behind it by at least 4.5:1, measured on the picture's own pixels.

#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

class QColor;
class QWidget;

namespace app_bench {

/// The contrast ratio of two colours: (L1 + 0.05) / (L2 + 0.05) of their relative luminances, the
/// lighter first (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

/// The least contrast a text may have against its background.
inline constexpr double leastTextContrast = 4.5;

struct TextContrast {
    QString text;
    /// Where the text is, in the picture's coordinates.
    QRect area;
    /// Of the text's strongest ink (the third pixel from the top, so one stray pixel does not count)
    /// against the area's most common colour, its background.
    double ratio = 0;
};

/// The contrast of every text `root` shows through an enabled, visible label, button or item view
/// cell, measured in `picture`, the root's picture at its own size.
std::vector<TextContrast> textContrasts(QWidget& root, const QImage& picture);

/// The least contrast a checkbox's indicator (its outline, or its check) may have against its fill.
inline constexpr double leastIndicatorContrast = 3.0;

/// The contrast of every checkbox indicator `root` shows, enabled and visible, through a checkbox
/// or a checkable item view cell, measured in `picture`; `text` names the box.
std::vector<TextContrast> indicatorContrasts(QWidget& root, const QImage& picture);

/// The contrast of the ink in `area` of `picture` against the area's most common colour.
double inkContrast(const QImage& picture, const QRect& area);

}  // namespace app_bench
