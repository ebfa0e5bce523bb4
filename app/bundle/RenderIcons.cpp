// Draws the application's SVG icon as PNG pictures of the hicolor theme's fixed sizes, for desktops
// and tools that do not read SVG icons:
//   pardle-render-icons ICON.svg OUTPUT-FOLDER SIZE...   (writes OUTPUT-FOLDER/<size>x<size>/<name>.png)
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Returns 2 for wrong arguments and 1 when the icon cannot be read or a picture cannot be written.
// Sizes are handled in order, so pictures written before an error remain.
int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "Usage: pardle-render-icons ICON.svg OUTPUT-FOLDER SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "pardle-render-icons: %s is not an SVG picture\n", argv[1]);
        return 1;
    }
    // Cuts at the last dot only: "org.example.App.svg" gives "org.example.App".
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[1])).completeBaseName();
    const QDir output(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 4096) {
            std::fprintf(stderr, "pardle-render-icons: '%s' is not a size\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels; without the fill, areas the icon leaves free would
        // show them.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        // Both places take the same number: 48 gives "48x48".
        const QString folder = QStringLiteral("%1x%1").arg(size);
        // mkpath also succeeds when the folder already exists, so the tool can run again over its
        // own output.
        if (!output.mkpath(folder) || !image.save(output.filePath(folder + QLatin1Char('/') + name + ".png"), "PNG")) {
            std::fprintf(stderr, "pardle-render-icons: couldn't write the %dx%d picture\n", size, size);
            return 1;
        }
    }
    return 0;
}
