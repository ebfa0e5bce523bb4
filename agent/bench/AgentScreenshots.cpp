// Writes the panel item's pictures to a folder: for each of its cases, every size a host asks for,
// drawn with a light and a dark theme's colours on a light and a dark panel, with the text a host
// shows beside it; and the panel in each of its states, light and dark. With --locale NAME, in that
// language, from this build's catalogs (--locale en_XA: the pseudo-locale).
// Usage: agent_screenshots [--locale NAME] OUT
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "agent/core/AgentModel.h"
#include "agent/tray/AgentPanel.h"
#include "agent/tray/TrayPictures.h"
#include "platform/qt/Translations.h"
#include "support/testing/TempFolder.h"

namespace {

/// One case of the item: rows of panels (light and dark) under each theme's colours, with the
/// pictures at every size and the text beside the largest, as a host lays them out.
QImage itemSheet(const agent::MenuBarLabel& label) {
    // The code below relies on this list being in rising order and not empty, since its last entry
    // sets the height of the rows.
    const QList<int> sizes = agent::trayPictureSizes(2);
    const QColor panels[] = {QColor(0xf6, 0xf5, 0xf4), QColor(0x24, 0x24, 0x24)};
    // Each pair is the ink and its outline. Crossing the themes with the panels also gives the
    // hard cases, such as black ink on the 0x24 panel, where the light outline has to make the
    // picture visible.
    const std::pair<QColor, QColor> themes[] = {{Qt::black, QColor(0xef, 0xef, 0xef)},
                                                {QColor(0xee, 0xee, 0xee), QColor(0x2b, 0x2b, 0x2b)}};
    const int gap = 12;
    int width = gap;
    // Adds up the same steps that x takes below. With sizes 16 and 32, the width so far is 12 + 28
    // + 44 = 84, which is where the text begins.
    for (const int size : sizes) width += size + gap;
    QFont font;
    font.setPixelSize(14);
    const QString text = QString::fromStdString(label.text);
    // Measured in the font the painter is given below; with another one the text could be cut off
    // at the right edge.
    width += QFontMetrics(font).horizontalAdvance(text) + gap;
    const int rowHeight = sizes.back() + 2 * gap;
    // Four rows: two themes on two panels. A new QImage holds undefined pixels, but the rows'
    // fills together cover the whole sheet.
    QImage sheet(width, rowHeight * 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    painter.setFont(font);
    int row = 0;
    for (const auto& [ink, outline] : themes) {
        for (const QColor& panel : panels) {
            const int top = row * rowHeight;
            painter.fillRect(0, top, width, rowHeight, panel);
            int x = gap;
            for (const int size : sizes) {
                // Centres each picture in its row. If the largest size were 64, the row would be
                // 64 + 24 = 88 high and a 16 pixel picture would start 36 below its top.
                painter.drawImage(x, top + (rowHeight - size) / 2, agent::drawTrayPicture(label, size, ink, outline));
                x += size + gap;
            }
            // The text a host writes beside the item, in the panel's own text colour.
            painter.setPen(panel.lightness() > 128 ? QColor(0x1c, 0x1c, 0x1c) : QColor(0xf2, 0xf2, 0xf2));
            // x now stands one gap after the last picture, and the rectangle runs on to the
            // sheet's right edge.
            painter.drawText(QRect(x, top, width - x, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, text);
            ++row;
        }
    }
    return sheet;
}

}  // namespace

namespace agent {

// Puts a model straight into a given state by writing its members, without a measurement or a
// timer. Each call replaces all of the values it handles, so nothing from one shot is left over in
// the next, and the change is announced once, after the last of them is in place.
struct AgentModelPreview {
    static void set(AgentModel& model, std::optional<history::SpaceSample> space,
                    std::optional<history::SpaceSample> weekAgo, std::optional<history::DailySummary> daily,
                    bool measuring, std::optional<std::string> problem, std::optional<history::WaitingUpdate> update,
                    std::optional<AgentLoad> load, std::optional<support::Date> retry) {
        // Worked out before the next line moves from the argument. With 500 GB of capacity and
        // 212.4 GB available, 500 - 212.4 - 25 = 262.6 GB; without a sample there is no used space
        // either.
        model.usedSpace_ = space ? std::optional(space->capacity - space->available - 25'000'000'000) : std::nullopt;
        model.space_ = std::move(space);
        model.spaceWeekAgo_ = std::move(weekAgo);
        model.daily_ = std::move(daily);
        model.isMeasuring_ = measuring;
        model.historyProblem_ = std::move(problem);
        model.waitingUpdate_ = std::move(update);
        model.load_ = std::move(load);
        model.measurementRetry_ = retry;
        Q_EMIT model.changed();
    }
};

}  // namespace agent

namespace {

// Colours for the dark shots. Roles that are not named here are left as a default palette has
// them.
QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::PlaceholderText, QColor(0xa8, 0xa8, 0xa8));
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
    // The disabled greys come last: setColor without a group writes the role for all groups, so a
    // general ButtonText or WindowText set after these would overwrite them.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    return palette;
}

// Draws each state twice, light and dark, and prints the path of each file it writes. It returns
// false at the first file that can't be saved; those already written stay.
bool panelShots(const QString& out) {
    using history::SpaceSample;
    constexpr std::int64_t GB = 1'000'000'000;
    // The data folder is pointed into this temporary one before the places are made, so paths
    // taken from XDG_DATA_HOME after that lie inside it.
    support::testing::TempFolder temp("agent-screenshots");
    ::setenv("XDG_DATA_HOME", (temp.path() + "/data").c_str(), 1);
    // A fixed moment, so that the times below, given relative to it, are the same in each run.
    support::ManualClock clock(support::Date{788918400.0 + 40 * 86'400});
    auto places = agent::AgentPlaces::make("org.example.App.agent", {}, {});
    places.appURL = temp.path() + "/Pardle.app";
    // The application beside the agent, by its name (its buttons say it).
    QDir().mkpath(QString::fromStdString(temp.path() + "/Pardle.app/Contents"));
    // Holds just the display name. If the file can't be opened, the shots are made all the same.
    if (FILE* plist = std::fopen((temp.path() + "/Pardle.app/Contents/Info.plist").c_str(), "w")) {
        std::fputs(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>"
            "CFBundleDisplayName</key><string>Pardle</string></dict></plist>\n",
            plist);
        std::fclose(plist);
    }
    agent::AgentEnvironment environment;
    environment.clock = &clock;
    environment.main = std::make_shared<support::ManualExecutor>();
    environment.background = environment.main;
    agent::AgentModel model(places, environment);
    const auto now = clock.now();
    const SpaceSample plenty{now, "UUID-1", 500 * GB, 212'400'000'000};
    const SpaceSample low{now, "UUID-1", 500 * GB, 31'200'000'000};
    // More was available then than in either current sample: 215.6 GB against 212.4 GB is a fall
    // of 3.2 GB, and against 31.2 GB a fall of 184.4 GB.
    const SpaceSample weekHigher{now.adding(-6.5 * 86'400), "UUID-1", 500 * GB, 215'600'000'000};
    // Less was available then: from 198 GB to 212.4 GB is a rise of 14.4 GB, which panel-week-up
    // shows.
    const SpaceSample weekLower{now.adding(-6.5 * 86'400), "UUID-1", 500 * GB, 198'000'000'000};
    history::DailySummary daily;
    // Measured 5 hours ago against 29 hours ago, so the summary covers 24 hours.
    daily.measuredAt = now.adding(-5 * 3600);
    daily.since = now.adding(-29 * 3600);
    // One change is negative, so that a group that shrank is in the picture too. Together they
    // make 3.29 GB.
    daily.lines = {{"xcode", "Xcode and developer tools", 3'400'000'000},
                   {"caches", "Caches", 820'000'000},
                   {"models", "AI models", -1'200'000'000},
                   {"backups", "Device backups", 150'000'000},
                   {"mail", "Mail attachments", 120'000'000}};
    history::WaitingUpdate update;
    update.name = "System Update 24.2";
    update.downloadBytes = 16 * GB;
    agent::AgentLoad calm;
    calm.cpu = system_monitor::CPULoad{0.12, 0.08, 0.04, {}};
    calm.memory = system_monitor::MemoryUsage{};
    // Memory is in binary units here: 7 + 2 = 9 GiB in use of 16. The ull suffix matters, as 16 <<
    // 30 does not fit a 32-bit int.
    calm.memory->physical = 16ull << 30;
    calm.memory->app = 7ull << 30;
    calm.memory->wired = 2ull << 30;
    // Starts as a copy, so what is not set again below, such as the physical and wired memory,
    // stays as in the calm reading.
    agent::AgentLoad pressed = calm;
    pressed.cpu->total = 0.91;
    pressed.memory->app = 11ull << 30;
    pressed.memory->compressed = 4ull << 30;
    pressed.memory->pressure = system_monitor::MemoryPressure::warning;
    pressed.busiest = system_monitor::ProcessUsage{};
    pressed.busiest->family = system_monitor::ProcessFamily::webContent;
    pressed.busiest->name = "Web content";
    pressed.busiest->cpu = 0.4;
    // The same update with its name but no size.
    auto updateNoSize = update;
    updateNoSize.downloadBytes.reset();

    // One shot: the file's name, then the values in the order AgentModelPreview::set takes them.
    // The rows below are filled by position, so a new field has to go in at the same place in each
    // row, or at the end with a default, as retry has.
    struct State {
        const char* name;
        std::optional<SpaceSample> space, weekAgo;
        std::optional<history::DailySummary> daily;
        bool measuring;
        std::optional<std::string> problem;
        std::optional<history::WaitingUpdate> update;
        std::optional<agent::AgentLoad> load;
        std::optional<support::Date> retry = std::nullopt;
    };
    // The names become file names and must differ, or a later shot would overwrite an earlier one.
    // Eleven states in two palettes make 22 files.
    const State states[] = {
        {"panel-no-reading", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt},
        {"panel-week-up", plenty, weekLower, daily, false, std::nullopt, std::nullopt, calm},
        {"panel-week-down", plenty, weekHigher, daily, false, std::nullopt, std::nullopt, calm},
        {"panel-low-space", low, weekHigher, daily, false, std::nullopt, std::nullopt, calm},
        {"panel-measuring", plenty, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt, calm},
        {"panel-problem", plenty, std::nullopt, daily, false, "The history couldn't be opened.", std::nullopt, calm},
        {"panel-update-no-room", low, std::nullopt, daily, false, std::nullopt, update, calm},
        {"panel-update-room", plenty, std::nullopt, daily, false, std::nullopt, update, calm},
        {"panel-update-size-unknown", plenty, std::nullopt, daily, false, std::nullopt, updateNoSize, calm},
        {"panel-load-pressure", plenty, weekLower, daily, false, std::nullopt, std::nullopt, pressed},
        {"panel-measurement-failed", plenty, std::nullopt, daily, false, std::nullopt, std::nullopt, calm,
         now.adding(2400)},
    };
    // Taken from the style, not from the desktop, so the light shots do not depend on the user's
    // colours.
    const QPalette light = QApplication::style()->standardPalette();
    for (bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : light);
        // Made after the palette is set and destroyed before the next one is, so each panel is
        // built under the colours it is drawn in. All its states share the one panel.
        agent::AgentPanel panel(model);
        for (const auto& state : states) {
            agent::AgentModelPreview::set(model, state.space, state.weekAgo, state.daily, state.measuring,
                                          state.problem, state.update, state.load, state.retry);
            const QString file = out + "/" + state.name + (dark ? "-dark.png" : "-light.png");
            // grab paints the widget into a pixmap without its ever being shown.
            if (!panel.grab().save(file)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(file));
                return false;
            }
            std::printf("%s\n", qPrintable(file));
        }
    }
    return true;
}

}  // namespace

// Returns 0 when all the pictures are written, 1 when a catalog is missing or a picture can't be
// saved, and 2 for wrong arguments.
int main(int argc, char** argv) {
    const bool localized = argc == 4 && std::string_view(argv[1]) == "--locale";
    // With "--locale de" alone argc is 3, which fits neither form, and "--help" has the right
    // count but starts with a dash; both get the usage text. Without arguments the first test
    // already fails, so the last argument is not looked at.
    if (argc != (localized ? 4 : 2) || std::string_view(argv[argc - 1]).starts_with("-")) {
        std::fprintf(stderr, "usage: %s [--locale NAME] OUT\n", argv[0]);
        return 2;
    }
    if (localized) {
        ::setenv("LANG", (std::string(argv[2]) + ".UTF-8").c_str(), 1);
        // These take precedence over LANG when messages are looked up, so a value from the user's
        // environment would win over the language asked for.
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) ::unsetenv(variable);
        // Done before any label or panel is made, since their texts are looked up as they are
        // built.
        if (!platform::loadTranslations({PARDLE_TRANSLATIONS_FOLDER})) {
            std::fprintf(stderr, "no catalog for %s in %s\n", argv[2], PARDLE_TRANSLATIONS_FOLDER);
            return 1;
        }
    }
    // Read by Qt when the application object is made, so it has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // A style that comes with Qt, so that the shots do not follow the desktop's own.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // Stays US English with --locale too: the option changes the messages, not how QLocale formats
    // numbers by default.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The folder is the last argument in both forms.
    const QString out = QString::fromLocal8Bit(argv[argc - 1]);
    QDir().mkpath(out);

    history::SpaceSample space{support::Date{}, std::nullopt, 500'000'000'000, 145'600'000'000};
    history::SpaceSample low = space;
    // The copy differs in this value alone: 24 GB available, not 145.6 GB.
    low.available = 24'000'000'000;
    history::HistorySettings load;
    load.showsLoad = true;
    agent::AgentLoad reading;
    reading.cpu = system_monitor::CPULoad{0.07, 0.05, 0.02, {}};
    reading.memory = system_monitor::MemoryUsage{};
    reading.memory->physical = 16'000'000'000;
    reading.memory->app = 9'000'000'000;
    // With showsLoad set there are two cases: no reading yet, and a reading of 7% processor load
    // with 9 of 16 GB used by applications.
    const std::pair<const char*, agent::MenuBarLabel> cases[] = {
        {"item-free-space", agent::MenuBarLabel::make({}, space, std::nullopt)},
        {"item-low-space", agent::MenuBarLabel::make({}, low, std::nullopt)},
        {"item-icon-only", agent::MenuBarLabel::make({}, std::nullopt, std::nullopt)},
        {"item-load-waiting", agent::MenuBarLabel::make(load, space, std::nullopt)},
        {"item-load", agent::MenuBarLabel::make(load, space, reading)},
    };
    for (const auto& [name, label] : cases) {
        const QString file = out + "/" + name + ".png";
        if (!itemSheet(label).save(file)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
    }
    // The panels are drawn only after all the item's sheets have been saved.
    return panelShots(out) ? 0 : 1;
}
