// Renders a node table as the disk map to PNG pictures: treemap and sunburst, light and dark.
//   disk_map_render <output folder> [<folder to read> | --generated <nodes>] [width height]

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/qt/AppearanceSettings.h"
#include "visualizer/DiskMapView.h"
#include "visualizer/bench/BenchTrees.h"

using namespace visualizer;

namespace {

/// Colour keys by kind of item, as a map page might colour them: folders, files by the first
/// letter of their extension, and links.
NodeColorKeys colorKeys(const node_model::NodeTable& tree) {
    NodeColorKeys keys;
    keys.keys.resize(tree.count());
    // Keys are stored by node id, so the vector needs one entry for every node in the table.
    for (std::uint32_t i = 0; i < tree.count(); ++i) {
        const node_model::NodeID id(i);
        const auto kind = tree.kind(id);
        if (kind == node_model::NodeKind::directory) {
            keys.keys[i] = 1;
        } else if (kind != node_model::NodeKind::file) {
            // Takes in everything that is neither a folder nor a regular file, not just links.
            keys.keys[i] = 2;
        } else {
            const auto name = tree.nameBytes(id);
            const auto dot = name.rfind('.');
            // The letter's byte value picks one of six keys from 3 to 8. For "photo.png", 'p' is
            // 112, 112 % 6 is 4 and the key is 7; 'P' is 80 and gives 5, so case matters. Names
            // without a dot get 3.
            keys.keys[i] = dot == std::string_view::npos ? 3 : std::uint8_t(3 + (std::uint8_t(name[dot + 1]) % 6));
        }
    }
    return keys;
}

// Has one colour for each key from 1 to 8 that colorKeys() can hand out; a new key there needs an
// entry here.
MapPalette palette() {
    MapPalette p;
    p.colors = {{1, Rgba{0.35, 0.55, 0.85, 1}}, {2, Rgba{0.6, 0.6, 0.6, 1}},   {3, Rgba{0.85, 0.45, 0.3, 1}},
                {4, Rgba{0.3, 0.7, 0.45, 1}},   {5, Rgba{0.75, 0.4, 0.75, 1}}, {6, Rgba{0.9, 0.7, 0.25, 1}},
                {7, Rgba{0.3, 0.7, 0.75, 1}},   {8, Rgba{0.85, 0.35, 0.5, 1}}};
    return p;
}

// Used only for the dark pictures; the light ones keep the palette the widget starts with.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 42));
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::Text, QColor(235, 235, 235));
    p.setColor(QPalette::WindowText, QColor(235, 235, 235));
    p.setColor(QPalette::Mid, QColor(90, 90, 90));
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first. With it the program needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::AppearanceSettings::shared().setReduceMotion(true);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: disk_map_render <output folder> [<folder> | --generated <nodes>] [width height]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    std::shared_ptr<const node_model::NodeTable> tree;
    std::string title = "generated";
    // Index of the first argument after the tree choice, where width and height are expected.
    int argi = 2;
    if (argc > 3 && std::string(argv[2]) == "--generated") {
        tree = bench::generatedTree(std::stoul(argv[3]));
        argi = 4;
    } else if (argc > 2) {
        tree = bench::folderTree(argv[2]);
        title = argv[2];
        argi = 3;
    } else {
        tree = bench::generatedTree(200000);
    }
    // Both numbers must be present or the default size is used. "out --generated 5000 800 600" has
    // argc 6 and argi 4, giving 800 x 600; "out folder 800" has argc 4 and argi 3, giving 1440 x
    // 900.
    const int width = argc > argi + 1 ? std::stoi(argv[argi]) : 1440;
    const int height = argc > argi + 1 ? std::stoi(argv[argi + 1]) : 900;
    std::printf("%zu nodes, %llu bytes\n", tree->count(),
                static_cast<unsigned long long>(tree->size(node_model::NodeID::root, node_model::SizeMode::allocated)));

    for (const bool dark : {false, true}) {
        for (const MapStyle style : allMapStyles) {
            // Each of the pictures gets a fresh view, so no selection or layout carries over from
            // the one before.
            DiskMapView view;
            // The qualified call reaches the widget's own palette; the plain setPalette() further
            // down takes the map's colours.
            if (dark) view.QWidget::setPalette(darkPalette());
            view.resize(width, height);
            view.show();
            QCoreApplication::processEvents();
            view.setPalette(palette());
            view.setRootTitle(title);
            MapInput input;
            input.tree = tree;
            input.colors = colorKeys(*tree);
            input.key = MapInput::Key{1, node_model::NodeID::root, style, node_model::SizeMode::allocated, 0};
            view.setInput(input);
            while (view.isLayoutRunning()) std::this_thread::yield();
            // The wait above handles no events, so anything the finished layout posted to this
            // thread is delivered here, before the map is painted and its result is read.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            // Select the largest child so the picture shows the selection outline too.
            if (tree->children(node_model::NodeID::root).size() > 0) {
                // Sorted children come largest first, and the check above ensures there is an
                // element 0.
                view.setSelectedNode(
                    tree->sortedChildren(node_model::NodeID::root, node_model::SizeMode::allocated)[0]);
            }
            QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
            {
                // The inner block ends the painter before the image is saved.
                QPainter painter(&image);
                view.paintMap(painter, QRectF(0, 0, width, height));
            }
            // Passing all the values to one arg() call replaces them in a single pass, so a "%1"
            // inside the folder name is left alone.
            const QString file = QStringLiteral("%1/map-%2-%3.png")
                                     .arg(out, QString::fromStdString(std::string(toString(style))),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            image.save(file);
            std::printf("%s: %lld elements\n", file.toLocal8Bit().constData(),
                        static_cast<long long>(view.controller().layoutResult()->count()));
        }
    }
    return 0;
}
