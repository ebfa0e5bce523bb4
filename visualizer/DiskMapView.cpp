/*
 * Paints the disk map in a Qt widget, turns Qt mouse, key, resize and palette events into
 * controller calls, and carries out through Host what the controller asks in return. A layout
 * request travels to its own thread, which runs computeLayout and queues the result back to the
 * GUI thread, where finishLayout decides whether to install it. Painting keeps no map state of its
 * own: it reads the installed layout, its input, the hover and the selection from the controller.
 * The old job must be cancelled before a new one starts, because cancelling sets it aside without
 * waiting for it.
 */
#include "visualizer/DiskMapView.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <cmath>
#include <numbers>

#include "platform/qt/AppearanceSettings.h"
#include "visualizer/DiskMapAccessibility.h"

namespace visualizer {

// ---- the host: what the controller asks of the widget ----

class DiskMapView::Host final : public DiskMapHost {
public:
    // Keeps only a reference to the view, and the controller in turn is given a reference to this
    // host, so the host has to exist before the controller and outlive it.
    explicit Host(DiskMapView& view) : view_(view) {}
    void cancelLayoutTask() override { view_.cancelJob(); }
    void startLayoutTask(LayoutRequest request) override { view_.startJob(std::move(request)); }
    void redrawAll() override { view_.update(); }
    // toAlignedRect rounds outwards, so a fractional edge is repainted in full: x from 10.4 to
    // 20.2 becomes 10 to 21.
    void redrawRect(Rect r) override { view_.update(QRectF(r.x, r.y, r.width, r.height).toAlignedRect()); }
    void setToolTip(std::optional<std::string> text) override {
        // An empty QString is how Qt removes a tooltip.
        view_.setToolTip(text ? QString::fromStdString(*text) : QString());
    }
    void scheduleClickReport() override {
        // Waits one double-click interval, so a second press still has time to turn the click into
        // a double click. Starting a running timer restarts it, so at most one report is pending.
        view_.clickTimer_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    }
    void cancelClickReport() override { view_.clickTimer_.stop(); }
    void beep() override { QApplication::beep(); }
    bool reduceMotion() const override { return platform::AppearanceSettings::shared().reduceMotion(); }
    void fadeTransition() override { view_.startFade(); }
    void postLayoutChanged() override {
        // Tells assistive tools that the view's children have changed and must be read again.
        QAccessibleEvent event(&view_, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
    void postSelectedChildrenChanged() override {
        QAccessibleEvent event(&view_, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
    }
    bool popUpMenu(NodeID node, Point at) override {
        // A view without a provider, or a provider that returns null, shows nothing and reports
        // false.
        if (!view_.menuProvider) return false;
        QMenu* menu = view_.menuProvider(node);
        if (!menu) return false;
        // A menu without a parent has no owner to delete it, so it deletes itself on closing. One
        // with a parent is left to that parent. popup returns at once, so the menu must outlive
        // this call.
        if (!menu->parent()) menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(view_.mapToGlobal(QPointF(at.x, at.y)).toPoint());
        return true;
    }

private:
    DiskMapView& view_;
};

// ---- life ----

DiskMapView::DiskMapView(QWidget* parent) : QWidget(parent), host_(std::make_unique<Host>(*this)), controller_(*host_) {
    // Qt no longer clears the background before a paint event, so paintMap has to fill the whole
    // dirty rectangle itself, even when there is no layout.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends move events only while a button is held, and hover would not
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    clickTimer_.setSingleShot(true);
    connect(&clickTimer_, &QTimer::timeout, this, [this] { controller_.clickedOnce(); });
    // The animated value is the opacity of the old picture, falling from 1 to 0 over 180 ms;
    // halfway, at 90 ms, it is 0.5.
    fade_.setStartValue(1.0);
    fade_.setEndValue(0.0);
    fade_.setDuration(180);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        fadeOpacity_ = v.toDouble();
        update();
    });
    connect(&fade_, &QVariantAnimation::finished, this, [this] {
        // Dropping the snapshot frees a pixmap as large as the view and stops paintEvent from
        // drawing it.
        fadeOpacity_ = 0;
        fadePixmap_ = QPixmap();
        update();
    });
    // Gives the controller its colours once at the start; later changes arrive through the
    // connection below and changeEvent.
    controller_.setAppearance(currentAppearance());
    installDiskMapAccessibility();
    connect(&platform::AppearanceSettings::shared(), &platform::AppearanceSettings::changed, this,
            [this] { controller_.setAppearance(currentAppearance()); });
}

// Stop is requested on every thread before any is joined, so they wind down side by side and the
// wait is about that of the slowest, not the sum. Destroying a jthread joins it, so no worker is
// left that could still use the view. The accessibility interfaces registered for current and
// retired elements are deleted last.
DiskMapView::~DiskMapView() {
    if (job_) job_->thread.request_stop();
    for (auto& j : retired_) j.thread.request_stop();
    job_.reset();
    retired_.clear();
    for (auto& ids : retiredElementIds_) {
        for (unsigned id : ids) QAccessible::deleteAccessibleInterface(id);
    }
    for (unsigned id : elementIds_) QAccessible::deleteAccessibleInterface(id);
}

// ---- layout jobs ----

void DiskMapView::startJob(LayoutRequest request) {
    // Clears out finished threads here, so repeated requests do not pile them up.
    reapJobs();
    // Shared by the thread and its Job, because the Job is moved between job_ and retired_ while
    // the thread may still write the flag.
    auto done = std::make_shared<std::atomic<bool>>(false);
    QPointer<DiskMapView> self(this);
    std::jthread thread([self, done, request = std::move(request)](std::stop_token stop) mutable {
        MapLayout layout = computeLayout(request, stop);
        // Read after the computation, so a stop that arrives late still marks the result as
        // cancelled.
        const bool cancelled = stop.stop_requested();
        // Back on the GUI thread; the view joins its threads before it goes, so `self` is alive
        // while this posts, and Qt drops the call if the view is deleted before it runs.
        QMetaObject::invokeMethod(
            self.data(),
            [self, cancelled, layout = std::move(layout), request = std::move(request)]() mutable {
                if (!self) return;
                // finishLayout may discard the result. Comparing the version before and after
                // shows whether a layout was really installed, and only then is the signal sent.
                const auto before = self->controller_.layoutVersion();
                self->controller_.finishLayout(request.generation, cancelled, std::move(layout),
                                               std::move(request.input), request.animated);
                if (self->controller_.layoutVersion() != before) Q_EMIT self->layoutInstalled();
            },
            Qt::QueuedConnection);
        // Set after the result is queued, so a true flag means the thread has almost ended and
        // joining it is brief. The result itself may still be waiting in the event queue.
        done->store(true);
    });
    // Assigning over a job still held would stop and join it here, blocking the GUI thread, so
    // cancelJob should have emptied job_ first.
    job_ = Job{std::move(thread), std::move(done)};
}

// Asks the thread to stop but does not wait. The job moves to retired_ because destroying it here
// would join it and freeze the GUI until computeLayout noticed the request.
void DiskMapView::cancelJob() {
    if (!job_) return;
    job_->thread.request_stop();
    retired_.push_back(std::move(*job_));
    job_.reset();
}

// Erasing a job joins its thread, so only those that have set their flag are removed.
void DiskMapView::reapJobs() {
    std::erase_if(retired_, [](const Job& j) { return j.done->load(); });
}

// Cancelled threads count too until they finish. False does not mean that the last result is
// installed, since it may still be queued.
bool DiskMapView::isLayoutRunning() const {
    if (job_ && !job_->done->load()) return true;
    for (const auto& j : retired_) {
        if (!j.done->load()) return true;
    }
    return false;
}

bool DiskMapView::isClickReportPending() const {
    return clickTimer_.isActive();
}

// Takes a picture of the map as the controller holds it at this moment, so the call must come
// before a new layout is installed; afterwards the picture would already show the new one.
void DiskMapView::startFade() {
    if (width() < 1 || height() < 1) return;
    fade_.stop();
    // Sized in device pixels for sharpness: a 400 by 300 view at ratio 2 needs 800 by 600. Setting
    // the ratio on the pixmap lets paintMap go on using view coordinates.
    QPixmap old(size() * devicePixelRatioF());
    old.setDevicePixelRatio(devicePixelRatioF());
    {
        // The inner block ends the painter before the pixmap is copied into fadePixmap_.
        QPainter p(&old);
        paintMap(p, QRectF(rect()));
    }
    fadePixmap_ = old;
    fadeOpacity_ = 1;
    fade_.start();
}

// ---- appearance ----

MapAppearance DiskMapView::currentAppearance() const {
    const QPalette pal = palette();
    const QColor base = pal.color(QPalette::Base);
    const QColor window = pal.color(QPalette::Window);
    MapAppearance a;
    // Qt 6.4 has no colour-scheme query: dark when the window colour is dark.
    const double luminance = MapColorResolver::relativeLuminance(Rgba{window.redF(), window.greenF(), window.blueF()});
    a.isDark = luminance < 0.18;
    a.background = Rgba{base.redF(), base.greenF(), base.blueF(), 1};
    a.systemGray = a.isDark ? Rgba{152.0 / 255, 152.0 / 255, 157.0 / 255, 1} : Rgba::systemGray();
    a.increaseContrast = platform::AppearanceSettings::shared().increaseContrast();
    return a;
}

void DiskMapView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new style can bring other colours with it, so both events resolve the appearance again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        controller_.setAppearance(currentAppearance());
    }
}

// ---- drawing ----

namespace {

QColor qcolor(const Rgba& c) {
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}
QRectF qrect(const Rect& r) {
    return QRectF(r.x, r.y, r.width, r.height);
}

// The root shares the open folder's colours. The return after the switch covers only a value
// outside the enumeration.
MapColorResolver::Variant variantOf(MapCellKind kind) {
    switch (kind) {
        case MapCellKind::root:
        case MapCellKind::openFolder:
            return MapColorResolver::Variant::openFolder;
        case MapCellKind::closedFolder:
            return MapColorResolver::Variant::closedFolder;
        case MapCellKind::file:
            return MapColorResolver::Variant::file;
        case MapCellKind::smallerItems:
            return MapColorResolver::Variant::smallerItems;
    }
    return MapColorResolver::Variant::file;
}

// Layout angles are radians running clockwise from twelve o'clock; Qt wants degrees running
// counter-clockwise from three o'clock. So 0 becomes 90, a quarter turn (pi/2) becomes 0, and pi
// becomes -90.
double qtAngle(double layoutAngle) {
    return 90.0 - layoutAngle * 180.0 / std::numbers::pi;
}

// Turns an outline into a path used for segments as well as for the hover and selection marks, so
// these follow the same shapes.
QPainterPath outlinePath(const MapOutline& o) {
    QPainterPath path;
    switch (o.shape) {
        case MapOutline::Shape::roundedRect:
            if (o.cornerRadius > 0) {
                path.addRoundedRect(qrect(o.rect), o.cornerRadius, o.cornerRadius);
            } else {
                path.addRect(qrect(o.rect));
            }
            break;
        case MapOutline::Shape::disc:
            path.addEllipse(QPointF(o.center.x, o.center.y), o.outerRadius, o.outerRadius);
            break;
        case MapOutline::Shape::ring:
            // Two circles in one path: a point inside the inner one lies in both, and the odd-even
            // rule set below leaves it unfilled.
            path.addEllipse(QPointF(o.center.x, o.center.y), o.outerRadius, o.outerRadius);
            path.addEllipse(QPointF(o.center.x, o.center.y), o.innerRadius, o.innerRadius);
            break;
        case MapOutline::Shape::sector: {
            const QRectF outer(o.center.x - o.outerRadius, o.center.y - o.outerRadius, 2 * o.outerRadius,
                               2 * o.outerRadius);
            const QRectF inner(o.center.x - o.innerRadius, o.center.y - o.innerRadius, 2 * o.innerRadius,
                               2 * o.innerRadius);
            // The outer arc runs clockwise, negative in Qt, then arcTo joins its end to the inner
            // arc, which runs back. From 0 to pi/2 the sweep is 90: the outer arc goes from 90 to
            // 0 degrees, the inner one from 0 to 90, and closing the path adds the second straight
            // side.
            const double sweep = (o.endAngle - o.startAngle) * 180.0 / std::numbers::pi;
            path.arcMoveTo(outer, qtAngle(o.startAngle));
            path.arcTo(outer, qtAngle(o.startAngle), -sweep);
            path.arcTo(inner, qtAngle(o.endAngle), sweep);
            path.closeSubpath();
            break;
        }
    }
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

/// Fills (and optionally strokes) a treemap cell's rectangle: rounded when its shorter side is
/// at least 16 points.
void fillCell(QPainter& p, const QRectF& r, const QColor& fill) {
    if (std::min(r.width(), r.height()) >= 16) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, 3, 3);
    } else {
        // The hint is set in both branches because the painter keeps it from one cell to the next.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(r, fill);
    }
}

// Moves the line inwards by half its width so that it stays within the cell: for edges at 10 and
// 30 it is centred on 10.5 and 29.5. The corner test uses the uninset rectangle, as fillCell does,
// so fill and border agree on rounding at exactly 16.
void strokeCell(QPainter& p, const QRectF& r, const QColor& color) {
    const QRectF s = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(color, 1));
    p.setBrush(Qt::NoBrush);
    if (std::min(r.width(), r.height()) >= 16) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawRoundedRect(s, 3, 3);
    } else {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawRect(s);
    }
}

}  // namespace

// The fonts and their metrics for one widget font. The metrics are built from the fonts, so the
// fonts must stay declared before them. base is kept so that paintMap can tell when the widget's
// font has changed.
struct DiskMapView::Fonts {
    QFont base;
    QFont name;    // 11 medium
    QFont header;  // 11 semibold
    QFont size;    // 10 regular, digits of equal width
    QFontMetricsF nameMetrics;
    QFontMetricsF headerMetrics;
    QFontMetricsF sizeMetrics;
    static QFont make(const QFont& base, double px, QFont::Weight weight) {
        QFont f(base);
        // Pixels rather than points, because the label positions and size limits in paintMap are
        // fixed numbers in view units.
        f.setPixelSize(int(px));
        f.setWeight(weight);
        return f;
    }
    explicit Fonts(const QFont& baseFont)
        : base(baseFont),
          name(make(baseFont, 11, QFont::Medium)),
          header(make(baseFont, 11, QFont::DemiBold)),
          size(make(baseFont, 10, QFont::Normal)),
          nameMetrics(name),
          headerMetrics(header),
          sizeMetrics(size) {}
};

namespace {

void drawText(QPainter& p, const QFont& font, const QFontMetricsF& metrics, const QColor& color, const QRectF& r,
              const QString& text, Qt::Alignment align) {
    // Insets can leave a narrow cell with no width, or a negative one, for its text.
    if (r.width() <= 0) return;
    p.setFont(font);
    p.setPen(color);
    // Shortened before drawing, since the left-aligned branch draws from a point and nothing there
    // would stop long text from running over its neighbours.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, r.width());
    if (align & Qt::AlignLeft) {
        // Left-aligned text needs no layout of its own: draw it on its baseline, clipped to the rectangle's width.
        p.drawText(QPointF(r.x(), r.y() + metrics.ascent()), shown);
        return;
    }
    p.drawText(r, int(align | Qt::AlignTop) | Qt::TextSingleLine, shown);
}

}  // namespace

// Draws the map in view coordinates on any painter; paintEvent uses it for the screen and
// startFade for the snapshot.
void DiskMapView::paintMap(QPainter& p, const QRectF& dirty) {
    const QPalette pal = palette();
    p.fillRect(dirty.intersected(QRectF(rect())), pal.color(QPalette::Base));
    const auto& layout = controller_.layoutResult();
    const auto& input = controller_.layoutInput();
    // Returns before save, so no restore is owed.
    if (!layout || !input) return;
    p.save();
    const Rect lb = layout->bounds();
    // The installed layout can lag behind the view's size while a new one is computed. Until then
    // it is stretched: a 400 by 300 layout in an 800 by 300 view is scaled by 2 across and 1 down.
    const bool sameSize = lb.width == double(width()) && lb.height == double(height());
    QRectF clip = dirty;
    if (!sameSize && lb.width > 0 && lb.height > 0) {
        p.scale(double(width()) / lb.width, double(height()) / lb.height);
        // The dirty rectangle is in view units but cells are now tested in layout units, so the
        // whole layout is taken instead.
        clip = qrect(lb);
    }
    const bool contrast = platform::AppearanceSettings::shared().increaseContrast();
    const QColor separator = pal.color(QPalette::Mid);
    // Font metrics are costly to build, so they are kept until the widget's font changes.
    if (!fonts_ || fonts_->base != font()) fonts_ = std::make_unique<Fonts>(font());
    const Fonts& fonts = *fonts_;
    const QColor textColor = pal.color(QPalette::Text);

    if (const TreemapLayout* t = layout->treemap()) {
        // Cells are painted in list order, so a folder has to come before its contents or its fill
        // would cover them.
        for (const auto& cell : t->cells) {
            if (cell.kind == MapCellKind::root) continue;
            const QRectF cr = qrect(cell.rect);
            if (!cr.intersects(clip)) continue;
            // Half a unit off each side leaves a gap of one between neighbours: cells 0 to 50 and
            // 50 to 100 are filled from 0.5 to 49.5 and from 50.5 to 99.5.
            const QRectF R = cr.adjusted(0.5, 0.5, -0.5, -0.5);
            const bool dimmed = controller_.isDimmed(cell.node);
            if (cell.kind == MapCellKind::openFolder) {
                const auto& c = controller_.cellColors(cell.colorKey, variantOf(cell.kind), cell.depth, cell.node);
                fillCell(p, R, qcolor(c.fill));
                if (contrast) strokeCell(p, R, separator);
                if (!cell.headerRect.isEmpty() && !dimmed) {
                    const QRectF L = qrect(cell.headerRect).adjusted(4, 1, -4, -1);
                    const QString sizeText = QString::fromStdString(controller_.formattedSize(cell.size));
                    const double W = std::ceil(fonts.sizeMetrics.horizontalAdvance(sizeText));
                    QRectF nameRect = L;
                    // The size is shown only if at least 40 units remain for the name. With a size
                    // text 50 wide, a header of 120 shows both and gives the name 120 - 50 - 6 =
                    // 64; a header of 80 drops the size and gives the name all 80.
                    if (L.width() >= W + 40) {
                        drawText(p, fonts.size, fonts.sizeMetrics, qcolor(c.secondaryText), L, sizeText,
                                 Qt::AlignRight);
                        nameRect = QRectF(L.x(), L.y(), L.width() - W - 6, L.height());
                    }
                    drawText(p, fonts.header, fonts.headerMetrics, qcolor(c.text), nameRect,
                             QString::fromStdString(controller_.nodeName(cell.node)), Qt::AlignLeft);
                }
                continue;
            }
            // After the inset a very thin cell has almost no extent, or a negative one; a cell
            // must be more than 1.25 on each side to be drawn.
            if (!(R.width() > 0.25 && R.height() > 0.25)) continue;
            const auto& c = controller_.cellColors(cell.colorKey, variantOf(cell.kind), cell.depth, cell.node);
            fillCell(p, R, qcolor(c.fill));
            // High contrast outlines each cell that gets this far. Otherwise cells under 6 on a
            // side go without an edge, which would hide most of their fill.
            if (contrast) {
                strokeCell(p, R, separator);
            } else if (R.width() >= 6 && R.height() >= 6) {
                strokeCell(p, R, qcolor(c.edge));
            }
            if (cell.kind == MapCellKind::smallerItems || dimmed) continue;
            // Too small for a readable name. The size needs a second line, which starts 3 + 14 =
            // 17 below the top, hence the larger height of 34 required further down.
            if (R.width() < 44 || R.height() < 18) continue;
            const QRectF L = R.adjusted(4, 3, -4, -3);
            drawText(p, fonts.name, fonts.nameMetrics, qcolor(c.text),
                     QRectF(L.x(), L.y(), L.width(), fonts.nameMetrics.height()),
                     QString::fromStdString(controller_.nodeName(cell.node)), Qt::AlignLeft);
            if (R.height() >= 34) {
                drawText(p, fonts.size, fonts.sizeMetrics, qcolor(c.secondaryText),
                         QRectF(L.x(), L.y() + 14, L.width(), fonts.sizeMetrics.height()),
                         QString::fromStdString(controller_.formattedSize(cell.size)), Qt::AlignLeft);
            }
        }
    } else if (const SunburstLayout* s = layout->sunburst(); s && !s->segments.empty()) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const QColor background = pal.color(QPalette::Base);
        for (const auto& seg : s->segments) {
            const auto& c = controller_.cellColors(seg.colorKey, variantOf(seg.kind), seg.depth, seg.node);
            const QPainterPath path = outlinePath(s->path(seg));
            p.fillPath(path, qcolor(c.fill));
            // A line in the background colour separates neighbouring segments.
            p.strokePath(path, QPen(background, 1));
        }
        // The first segment supplies the text in the middle. The text box spans 90 percent of the
        // centre's diameter, so a radius of 50 gives a width of 90, and it reaches 16 above and
        // below the centre.
        const auto& first = s->segments[0];
        const double r0 = s->centerRadius;
        const QRectF T(s->center.x - 0.9 * r0, s->center.y - 16, 1.8 * r0, 32);
        const auto& rootTitle = controller_.rootTitle();
        // The owner's title stands in only for the tree's root; when another folder is in the
        // middle, its own name is shown.
        const std::string title =
            first.node == NodeID::root && rootTitle ? *rootTitle : controller_.nodeName(first.node);
        drawText(p, fonts.header, fonts.headerMetrics, textColor,
                 QRectF(T.x(), T.y(), T.width(), fonts.headerMetrics.height()), QString::fromStdString(title),
                 Qt::AlignHCenter);
        QColor secondary = textColor;
        secondary.setAlphaF(0.55f);
        drawText(p, fonts.size, fonts.sizeMetrics, secondary,
                 QRectF(T.x(), T.y() + 15, T.width(), fonts.sizeMetrics.height()),
                 QString::fromStdString(controller_.formattedSize(first.size)), Qt::AlignHCenter);
    }

    // Hover and selection are left out while the layout is stretched. Index 0, the whole map, gets
    // no mark, and the check against count guards against an index beyond this layout.
    if (sameSize) {
        p.setRenderHint(QPainter::Antialiasing, true);
        if (auto hover = controller_.hoverIndex(); hover && *hover != 0 && *hover < layout->count()) {
            const QPainterPath path = outlinePath(layout->pathAt(*hover));
            QColor fill = textColor;
            fill.setAlphaF(0.1f);
            p.fillPath(path, fill);
            QColor line = textColor;
            line.setAlphaF(0.55f);
            p.strokePath(path, QPen(line, 1.5));
        }
        if (auto sel = controller_.selectionIndex(); sel && *sel != 0 && *sel < layout->count()) {
            const QPainterPath path = outlinePath(layout->pathAt(*sel));
            // The wider line in the background colour lies under the highlight and shows 1.25 on
            // each side of it, so the mark stands out on a fill of similar colour.
            p.strokePath(path, QPen(pal.color(QPalette::Base), 5));
            p.strokePath(path, QPen(pal.color(QPalette::Highlight), 2.5));
        }
    }
    p.restore();
}

void DiskMapView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    paintMap(p, QRectF(event->rect()));
    // The old picture lies over the newly painted map and grows fainter, which makes the change
    // look like a cross-fade.
    if (fadeOpacity_ > 0 && !fadePixmap_.isNull()) {
        p.setOpacity(fadeOpacity_);
        p.drawPixmap(0, 0, fadePixmap_);
    }
}

// ---- events ----

void DiskMapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The origin is the widget's own corner, so mouse positions and layout coordinates match once
    // the sizes agree.
    controller_.setBounds(Rect{0, 0, double(width()), double(height())});
}

void DiskMapView::mouseMoveEvent(QMouseEvent* event) {
    controller_.mouseMoved(Point{event->position().x(), event->position().y()});
}

void DiskMapView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    controller_.mouseExited();
}

void DiskMapView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        // Ignoring the event lets the parent widget handle the other buttons.
        event->ignore();
        return;
    }
    int count = 1;
    const QPointF at = event->position();
    // Qt reports the third press of a triple click as an ordinary press, so it is recognised by
    // its time and distance from the last double click. With an interval of 400 ms and a double
    // click at 1000, a press nearby at 1300 counts as 3, one at 1500 as 1.
    if (lastDoubleClick_ >= 0 &&
        qint64(event->timestamp()) - lastDoubleClick_ <= QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
        (at - lastDoubleClickAt_).manhattanLength() <= QGuiApplication::styleHints()->startDragDistance()) {
        count = 3;  // the third press of a triple click
    }
    // A negative value means no double click is remembered, so one double click can yield only one
    // triple.
    lastDoubleClick_ = -1;
    controller_.mouseDown(Point{at.x(), at.y()}, count);
}

void DiskMapView::mouseDoubleClickEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    lastDoubleClick_ = qint64(event->timestamp());
    lastDoubleClickAt_ = event->position();
    controller_.mouseDown(Point{event->position().x(), event->position().y()}, 2);
}

void DiskMapView::contextMenuEvent(QContextMenuEvent* event) {
    // Asked before the provider is checked, so the controller handles the request, including its
    // selection, even when no menu follows.
    const auto node = controller_.menuRequest(Point{double(event->pos().x()), double(event->pos().y())});
    if (!node || !menuProvider) return;
    QMenu* menu = menuProvider(*node);
    if (!menu) return;
    if (!menu->parent()) menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void DiskMapView::keyPressEvent(QKeyEvent* event) {
    MapKey key = MapKey::other;
    switch (event->key()) {
        case Qt::Key_Return:
            key = MapKey::returnKey;
            break;
        case Qt::Key_Enter:
            key = MapKey::enter;
            break;
        case Qt::Key_Space:
            key = MapKey::space;
            break;
        case Qt::Key_Escape:
            key = MapKey::escape;
            break;
        case Qt::Key_Left:
            key = MapKey::left;
            break;
        case Qt::Key_Right:
            key = MapKey::right;
            break;
        case Qt::Key_Down:
            key = MapKey::down;
            break;
        case Qt::Key_Up:
            key = MapKey::up;
            break;
        default:
            break;
    }
    // Shift and the keypad flag are left out on purpose of this test, so keys carrying only those
    // are passed on as plain ones.
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key != MapKey::other && controller_.keyDown(key, command)) {
        event->accept();
        return;
    }
    // Keys the controller does not use go to the base class, which lets them travel on to the
    // parent widget.
    QWidget::keyPressEvent(event);
}

}  // namespace visualizer

#include "moc_DiskMapView.cpp"
