/*
 * Finds the texts and checkbox indicators a widget tree shows and measures how strongly each
 * stands out in a drawing of that tree. drawnAt makes the drawing; textContrasts and
 * indicatorContrasts then walk the tree, clip each place to what the ancestors leave in sight,
 * scale it to the drawing's pixels and hand it to inkContrast. Places come from the live widgets
 * and colours from the image, so the tree must not change between drawing and measuring. Nothing
 * is kept between calls.
 */
#include "app/bench/PictureContrast.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "app/applications/CheckRows.h"

namespace app_bench {

namespace {

// Each sRGB channel is made linear before weighting. The weights add up to 1, so black gives 0 and
// white 1, which is why contrastRatio ends at 1.05 / 0.05 = 21.
double luminance(const QColor& c) {
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

/// An area of the widget's coordinates in the pixels of its drawing at `scale`.
QRect inPixels(const QRect& area, int scale) {
    // Scales the size rather than the bottom right corner, which QRect keeps one pixel inside:
    // 20x8 at (10,5) becomes 60x24 at (30,15) at scale 3.
    return QRect(area.topLeft() * scale, area.size() * scale);
}

}  // namespace

QRect visibleArea(QWidget& root, QWidget* widget, QRect rect) {
    QRect area(widget->mapTo(&root, rect.topLeft()), rect.size());
    // Each ancestor cuts off what its children draw outside it, and an area once empty stays
    // empty. The widget must lie below root, as mapTo needs a parent to map to.
    for (QWidget* up = widget->parentWidget(); up && up != &root; up = up->parentWidget())
        area &= QRect(up->mapTo(&root, QPoint(0, 0)), up->size());
    return area & root.rect();
}

void forEachShownCell(const QAbstractItemView& view,
                      const std::function<void(const QModelIndex&, const QRect&)>& visit) {
    const QAbstractItemModel* model = view.model();
    if (!model) return;
    const QRect shown = view.viewport()->rect();
    // Visits only rows directly under the view's root index, so the children of an expanded tree
    // row are left out. A row past the limit is not visited even when it is scrolled into sight.
    for (int row = 0; row < std::min(model->rowCount(view.rootIndex()), 200); ++row)
        for (int column = 0; column < model->columnCount(view.rootIndex()); ++column) {
            const QModelIndex index = model->index(row, column, view.rootIndex());
            const QRect cell = view.visualRect(index) & shown;
            if (!cell.isEmpty()) visit(index, cell);
        }
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// One picture pixel covers scale x scale pixels of the drawing, so scale 3 allows 2 * 9 = 18.
int strayPixelsAt(int scale) {
    return 2 * scale * scale;
}

QImage drawnAt(QWidget& widget, int scale) {
    // As the widget's picture (QWidget::grab) draws it, on an image `scale` times finer.
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    // Set before rendering, so that the painter takes widget coordinates and still fills the
    // image: a 100x40 widget at scale 3 covers 300x120 pixels. The fill is needed too, since a new
    // QImage starts with undefined pixels.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    return image;
}

double inkContrast(const QImage& image, const QRect& area, int strayPixels) {
    const QRect inside = area & image.rect();
    // The highest possible ratio, so a place outside the image passes every threshold.
    if (inside.isEmpty()) return 21;
    std::unordered_map<QRgb, int> counts;
    // Alpha is forced to opaque, so pixels that differ only in it count as one colour.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    // In a fixed order, so that equal counts and equal ratios always settle the same way.
    std::vector<std::pair<QRgb, int>> colours(counts.begin(), counts.end());
    std::sort(colours.begin(), colours.end());
    // Among equally common colours max_element takes the first, which after the sort is the lowest
    // RGB value.
    const auto background = std::max_element(colours.begin(), colours.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
    const QColor back = QColor::fromRgb(background->first);
    std::vector<std::pair<double, int>> inks;
    inks.reserve(colours.size());
    for (const auto& [rgb, count] : colours) inks.emplace_back(contrastRatio(QColor::fromRgb(rgb), back), count);
    // Strongest first. The background is in the list as well, with ratio 1 against itself.
    std::stable_sort(inks.begin(), inks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The strongest colour with more than `strayPixels` pixels at least as strong.
    int reached = 0;
    // With 18 stray pixels allowed, 10 pixels at ratio 15 are passed over; 12 more at ratio 12
    // bring the sum to 22, and 12 is returned.
    for (const auto& [ratio, count] : inks) {
        reached += count;
        if (reached > strayPixels) return ratio;
    }
    // Reached when the whole area has no more than `strayPixels` pixels; the weakest ratio is the
    // background's own, 1.
    return inks.back().first;
}

std::vector<TextContrast> textContrasts(QWidget& root, const QImage& drawing) {
    std::vector<TextContrast> found;
    // The scale is read back from the image, so the caller need not pass the one given to drawnAt.
    const int scale = std::max(1, qRound(drawing.devicePixelRatio()));
    const auto measure = [&](QWidget* widget, const QRect& rect, const QString& text) {
        const QRect area = visibleArea(root, widget, rect);
        // A row scrolled nearly out of sight shows no letters to measure.
        if (area.width() < 4 || area.height() < 10 || text.trimmed().isEmpty()) return;
        found.push_back({text, area, inkContrast(drawing, inPixels(area, scale), strayPixelsAt(scale))});
    };
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        // isVisibleTo asks whether the widget would show if root did, so a root that is not on
        // screen can be measured too.
        if (!widget->isVisibleTo(&root) || !widget->isEnabled()) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->pixmap().isNull()) measure(label, label->contentsRect(), label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const auto* tool = qobject_cast<QToolButton*>(button);
            // An icon-only tool button may have a text that it never draws, and measuring there
            // would judge the icon.
            if (!tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly)
                measure(button, button->rect(), button->text());
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            // Cells come in the viewport's coordinates, so the viewport, not the view, is the
            // widget to map from.
            forEachShownCell(*view, [&](const QModelIndex& index, const QRect& cell) {
                if (index.flags() & Qt::ItemIsEnabled)
                    measure(view->viewport(), cell, index.data(Qt::DisplayRole).toString());
            });
        }
    }
    return found;
}

std::vector<TextContrast> indicatorContrasts(QWidget& root, const QImage& drawing) {
    std::vector<TextContrast> found;
    const int scale = std::max(1, qRound(drawing.devicePixelRatio()));
    const auto measure = [&](QWidget* widget, const QRect& rect, const QString& name) {
        const QRect area = visibleArea(root, widget, rect);
        // Only a wholly shown box: a cut one may show nothing but its fill.
        if (area.size() != rect.size()) return;
        found.push_back({QStringLiteral("[checkbox] ") + name, area,
                         inkContrast(drawing, inPixels(area, scale), strayPixelsAt(scale))});
    };
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root) || !widget->isEnabled()) continue;
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.rect = box->rect();
            // The style decides where the box sits within the widget, so it is asked with the same
            // state and rectangle the checkbox has.
            const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            measure(box, indicator, box->text().isEmpty() ? box->accessibleName() : box->text());
        } else if (auto* rows = qobject_cast<app::CheckRowsView*>(widget)) {
            const QRect shown = rows->viewport()->rect();
            for (int row = 0; row < std::min(rows->rowsModel()->rowCount(), 200); ++row) {
                const QRect indicator = rows->checkRect(row);
                // A row scrolled partly out is dropped here by the viewport; measure then drops
                // boxes that other ancestors cut.
                if (!rows->rowsModel()->text(row).enabled || !shown.contains(indicator)) continue;
                measure(rows->viewport(), indicator, QString::fromStdString(rows->rowsModel()->text(row).label));
            }
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            const QRect shown = view->viewport()->rect();
            forEachShownCell(*view, [&](const QModelIndex& index, const QRect&) {
                const auto flags = index.flags();
                if (!(flags & Qt::ItemIsEnabled) || !(flags & Qt::ItemIsUserCheckable)) return;
                // An item can carry the checkable flag without a check state, and then no box is
                // drawn for it.
                if (!index.data(Qt::CheckStateRole).isValid()) return;
                QStyleOptionViewItem option;
                option.initFrom(view->viewport());
                // The full cell, not the part in sight that the visitor gets: a clipped rectangle
                // would shift the place the style works out for the box.
                option.rect = view->visualRect(index);
                // Without this feature the style's layout leaves no room for a box.
                option.features |= QStyleOptionViewItem::HasCheckIndicator;
                const QRect indicator =
                    view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
                if (shown.contains(indicator))
                    measure(view->viewport(), indicator, index.data(Qt::DisplayRole).toString());
            });
        }
    }
    return found;
}

}  // namespace app_bench
