// Speed of the disk map: layouts of a 2-million-node tree and of one folder with a million
// children at 1440 x 900, a full repaint of about 5,000 labelled cells into an image, a hover
// repaint and a hit test.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <thread>

#include "platform/qt/AppearanceSettings.h"
#include "visualizer/DiskMapView.h"
#include "visualizer/bench/BenchTrees.h"

using namespace visualizer;

namespace {

// Same size as the view and images below, so the layout and paint figures describe the same map.
const Rect screen{0, 0, 1440, 900};

// Built on first use and then shared. The benchmarks ask for it before their timed loop, so
// generating two million nodes is not measured.
const std::shared_ptr<const node_model::NodeTable>& bigTree() {
    static const auto tree = bench::generatedTree(2'000'000);
    return tree;
}
const std::shared_ptr<const node_model::NodeTable>& wide() {
    static const auto tree = bench::wideFolder(1'000'000);
    return tree;
}

// Passing one of the shared trees copies only the pointer. Colours stay empty here;
// installedView() fills them in for painting.
MapInput inputOf(std::shared_ptr<const node_model::NodeTable> tree, MapStyle style) {
    MapInput input;
    input.tree = std::move(tree);
    input.key = MapInput::Key{1, node_model::NodeID::root, style, node_model::SizeMode::allocated, 0};
    return input;
}

void BM_TreemapLayout2M(benchmark::State& state) {
    const MapInput input = inputOf(bigTree(), MapStyle::treemap);
    std::size_t cells = 0;
    // The empty braces mean default options, so at most 5000 cells. The temporary layout is also
    // destroyed inside the loop, so freeing it is part of the time.
    for (auto _ : state) cells = Treemap::layout(input, {}, screen).cells.size();
    state.counters["cells"] = double(cells);
}
void BM_SunburstLayout2M(benchmark::State& state) {
    const MapInput input = inputOf(bigTree(), MapStyle::sunburst);
    std::size_t segments = 0;
    for (auto _ : state) segments = Sunburst::layout(input, {}, screen).segments.size();
    state.counters["segments"] = double(segments);
}
// The root holds only files, so nothing is queued and the layout is a single expansion: a scan of
// a million sizes, a sort of those large enough and at most 4998 picks, with one place for the
// root and one for the smaller items.
void BM_TreemapLayoutMillionChildren(benchmark::State& state) {
    const MapInput input = inputOf(wide(), MapStyle::treemap);
    std::size_t cells = 0;
    for (auto _ : state) cells = Treemap::layout(input, {}, screen).cells.size();
    state.counters["cells"] = double(cells);
}
void BM_SunburstLayoutMillionChildren(benchmark::State& state) {
    const MapInput input = inputOf(wide(), MapStyle::sunburst);
    std::size_t segments = 0;
    for (auto _ : state) segments = Sunburst::layout(input, {}, screen).segments.size();
    state.counters["segments"] = double(segments);
}

/// A shown view with the 2M tree's treemap installed (about 5,000 cells, many labelled).
DiskMapView& installedView() {
    // Created once, by whichever paint or hit-test benchmark runs first, and shared by the later
    // ones. It is never deleted, so no widget destructor runs after the QApplication in main() is
    // gone.
    static DiskMapView* view = [] {
        auto* v = new DiskMapView;
        v->resize(1440, 900);
        v->show();
        QCoreApplication::processEvents();
        MapPalette palette;
        for (int k = 1; k < 8; ++k) palette.colors[std::uint8_t(k)] = Rgba{0.1 * k, 0.5, 1 - 0.1 * k, 1};
        v->setPalette(palette);
        MapInput input = inputOf(bigTree(), MapStyle::treemap);
        input.colors.keys.resize(bigTree()->count());
        // Node keys run from 0 to 7 while the palette above defines 1 to 7, so every eighth node
        // has a key without an entry in it.
        for (std::size_t i = 0; i < input.colors.keys.size(); ++i) input.colors.keys[i] = std::uint8_t(i % 8);
        v->setInput(input);
        while (v->isLayoutRunning()) std::this_thread::yield();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return v;
    }();
    return *view;
}

void BM_FullRepaint(benchmark::State& state) {
    DiskMapView& view = installedView();
    QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A new painter for each round, so its setup and end are part of the measured repaint.
        QPainter p(&image);
        view.paintMap(p, QRectF(0, 0, 1440, 900));
    }
    state.counters["cells"] = double(view.controller().layoutResult()->count());
}

void BM_HoverRepaint(benchmark::State& state) {
    DiskMapView& view = installedView();
    auto& controller = view.controller();
    QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
    // Two ordinary file cells, as a pointer moving over the map meets them.
    std::vector<Point> files;
    for (const auto& cell : controller.layoutResult()->treemap()->cells) {
        const double area = cell.rect.width * cell.rect.height;
        // Leaves out the root and opened folders, whose centre usually belongs to a child. The
        // area limits drop slivers and very large cells.
        if (cell.kind != MapCellKind::openFolder && cell.kind != MapCellKind::root && area > 100 && area < 10000) {
            files.push_back({cell.rect.midX(), cell.rect.midY()});
        }
    }
    // Takes cells a third and two thirds into the list, for 300 candidates numbers 100 and 200.
    // at() throws if no cell passed the filter.
    const Point a = files.at(files.size() / 3), b = files.at(2 * files.size() / 3);
    bool flip = false;
    for (auto _ : state) {
        // Moving between two cells invalidates the old and the new outline, outset by 4 points.
        const Point at = flip ? a : b;
        flip = !flip;
        // Must be read before mouseMoved() replaces it. In the first round there may be no hovered
        // cell, which the loop below skips.
        const auto old = controller.hoverIndex();
        controller.mouseMoved(at);
        QRectF dirty;
        for (auto index : {old, controller.hoverIndex()}) {
            if (!index) continue;
            // A negative inset enlarges the outline by 4 on each side. The two are joined into one
            // rectangle, so cells far apart also repaint what lies between them.
            const Rect r = controller.layoutResult()->outlineRect(*index).insetBy(-4, -4);
            dirty = dirty.united(QRectF(r.x, r.y, r.width, r.height));
        }
        QPainter p(&image);
        p.setClipRect(dirty);
        view.paintMap(p, dirty);
    }
}

void BM_HitTest(benchmark::State& state) {
    DiskMapView& view = installedView();
    const auto& controller = view.controller();
    double x = 0, y = 0;
    for (auto _ : state) {
        // The steps differ in x and y and wrap at the edges, so the points spread over the whole
        // map instead of hitting one cell repeatedly. A step is shorter than either side, so one
        // subtraction is enough.
        x = x + 37.3 > 1440 ? x + 37.3 - 1440 : x + 37.3;
        y = y + 23.9 > 900 ? y + 23.9 - 900 : y + 23.9;
        benchmark::DoNotOptimize(controller.hitTest(Point{x, y}));
    }
}

void BM_SunburstHitTest(benchmark::State& state) {
    // Computed once outside the loop, so only hit() and the point arithmetic are timed.
    const SunburstLayout layout = Sunburst::layout(inputOf(bigTree(), MapStyle::sunburst), {}, screen);
    double a = 0;
    for (auto _ : state) {
        a += 0.37;
        // The radius stays from 60 to below 440, so every point is within the 900-high screen
        // around its centre at 720, 450. Angle 0 points straight up and grows clockwise.
        const double r = 60 + std::fmod(a * 13, 380);
        benchmark::DoNotOptimize(layout.hit(Point{720 + r * std::sin(a), 450 - r * std::cos(a)}));
    }
}

}  // namespace

BENCHMARK(BM_TreemapLayout2M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SunburstLayout2M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreemapLayoutMillionChildren)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SunburstLayoutMillionChildren)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverRepaint)->Unit(benchmark::kMillisecond);
// Hit tests are short enough to be reported in microseconds; the layouts and repaints use
// milliseconds.
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SunburstHitTest)->Unit(benchmark::kMicrosecond);

// Replaces the library's ready-made main because installedView() creates a widget, which needs a
// QApplication that lives until all the benchmarks have run.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::AppearanceSettings::shared().setReduceMotion(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
