// Writes the panel item's images to a folder: each of its cases at pixel ratio 2, tinted as a light
// and a dark panel would draw the mask. Usage: agent_screenshots OUT
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <cstdio>

#include "agent/tray/LabelRenderer.h"

namespace {

QImage onPanel(const QImage& mask, bool dark) {
    const QColor background = dark ? QColor(0x2b, 0x2b, 0x2b) : QColor(0xf2, 0xf2, 0xf2);
    const QColor ink = dark ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x1c, 0x1c, 0x1c);
    const int margin = 8;
    QImage tinted = mask;
    {
        QPainter painter(&tinted);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(tinted.size()) / tinted.devicePixelRatio()), ink);
    }
    QImage panel(mask.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    panel.fill(background);
    QPainter painter(&panel);
    tinted.setDevicePixelRatio(1);
    painter.drawImage(margin, margin, tinted);
    return panel;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    history::SpaceSample space;
    space.available = 45'600'000'000;
    history::HistorySettings load;
    load.showsLoad = true;
    agent::AgentLoad reading;
    reading.cpu = system_monitor::CPULoad{0.07, 0.05, 0.02, {}};
    reading.memory = system_monitor::MemoryUsage{};
    reading.memory->physical = 16'000'000'000;
    reading.memory->app = 9'000'000'000;
    const std::pair<const char*, agent::MenuBarLabel> cases[] = {
        {"free-space", agent::MenuBarLabel::make({}, space, std::nullopt)},
        {"icon-only", agent::MenuBarLabel::make({}, std::nullopt, std::nullopt)},
        {"load-waiting", agent::MenuBarLabel::make(load, space, std::nullopt)},
        {"load", agent::MenuBarLabel::make(load, space, reading)},
    };
    for (const auto& [name, label] : cases) {
        const QImage mask = agent::renderLabel(label, 2);
        for (bool dark : {false, true}) {
            const QString file = out + "/" + name + (dark ? "-dark.png" : "-light.png");
            if (!onPanel(mask, dark).save(file)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(file));
                return 1;
            }
            std::printf("%s\n", qPrintable(file));
        }
    }
    return 0;
}
