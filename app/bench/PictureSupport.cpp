/*
 * Prepares, takes and checks pictures of widgets. useFixedLook must run before the application
 * exists, because fonts and platform are chosen from the environment it sets; the settle functions
 * then let the event loop bring a page to rest. Saving a widget writes its PNG first, then
 * measures a finer drawing of it and appends the findings to text reports in the same folder. The
 * translation check is shared state: it is off until checkTranslatedTexts turns it on, and the
 * functions that use it do nothing before that. Folders passed as `out` must already exist.
 */
#include "app/bench/PictureSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "app/bench/PictureContrast.h"
#include "app/bench/PictureTexts.h"
#include "app/core/NodePaint.h"
#include "app/map/OverviewView.h"
#include "app/shell/RootView.h"
#include "rules/RuleCatalog.h"
#include "rules/RuleMatcher.h"
#include "scanner/DiskScanner.h"

namespace app_bench {

void useFixedLook(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "cache");
    const auto setup = folder / "fonts.conf";
    std::ofstream file(setup);
    // The DejaVu fonts alone, every family name led to them, smoothed in grey with slight hinting.
    file << R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>)"
         << (folder / "cache").string() << R"(</cachedir>
  <alias binding="same"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <match target="pattern">
    <edit name="family" mode="append_last"><string>DejaVu Sans</string></edit>
  </match>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="autohint" mode="assign"><bool>false</bool></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcddefault</const></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>false</bool></edit>
  </match>
</fontconfig>
)";
    // Closed here so that the whole setup is on disk before Fontconfig is pointed at it.
    file.close();
    ::setenv("FONTCONFIG_FILE", setup.c_str(), 1);
    ::unsetenv("FONTCONFIG_PATH");
    ::unsetenv("FONTCONFIG_SYSROOT");
    // Each of these could change the style, the scale or the fonts from outside, and with them the
    // pixels that are compared and measured.
    for (const char* variable :
         {"QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
          "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI",
          "QT_QPA_FONTDIR"})
        ::unsetenv(variable);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Blocks the caller but not the application: timers, paints and queued results from other threads
// are handled until the timer ends the loop.
void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void settleMap(app::MainWindow& window) {
    auto* map = window.rootView()->mapPage()->map();
    QElapsedTimer timer;
    timer.start();
    // The first wait gives pending events a chance to start a layout, or the loop below could find
    // none running and end too early. The last one is for the fade. A call takes at least 50 + 450
    // = 500 ms, and about 10.5 s when the layout never ends, which is not reported.
    settle(50);
    while (map->isLayoutRunning() && timer.elapsed() < 10'000) settle(20);
    settle(450);
}

bool save(const QPixmap& picture, const std::filesystem::path& out, const std::string& name) {
    const auto path = out / name;
    // A widget without a size gives a null picture, which counts as a failure just like a file
    // that can't be written.
    if (picture.isNull() || !picture.save(QString::fromStdString(path.string()), "PNG")) {
        std::fprintf(stderr, "Couldn't write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

std::vector<std::string> shownBusyBars(QWidget& widget) {
    std::vector<std::string> bars;
    for (auto* bar : widget.findChildren<QProgressBar*>()) {
        // Qt shows a bar whose minimum and maximum are both 0 as busy. isVisible also needs the
        // window itself to be shown, so a widget never shown has no busy bars here.
        if (bar->minimum() != 0 || bar->maximum() != 0 || !bar->isVisibleTo(&widget) || !bar->isVisible()) continue;
        const QString name = !bar->accessibleName().isEmpty() ? bar->accessibleName() : bar->objectName();
        bars.push_back(name.isEmpty() ? std::string("a busy bar") : name.toStdString());
    }
    return bars;
}

namespace {

// The words are changed as the run goes on, by names and fixture texts that are to be passed over.
struct TranslationCheck {
    CatalogWords words;
    std::filesystem::path dataFolder;
};

// Empty while the check is off. Being static within the function, it is made at first use and
// lasts until the process ends.
std::optional<TranslationCheck>& translationCheck() {
    static std::optional<TranslationCheck> check;
    return check;
}

// Returns true without touching the report when there is nothing to tell. Otherwise one line per
// problem is appended, with picture name, problem and text separated by tabs.
bool reportTextProblems(const std::vector<TextProblem>& problems, const std::filesystem::path& out,
                        const std::string& name) {
    if (problems.empty()) return true;
    std::ofstream report(out / "texts.txt", std::ios::app);
    for (const auto& problem : problems) {
        const std::string line = name + "\t" + problem.problem.toStdString() + "\t" + problem.text.toStdString();
        report << line << '\n';
        std::fprintf(stderr, "Text %s\n", line.c_str());
    }
    return false;
}

}  // namespace

bool checkTranslatedTexts(const std::filesystem::path& catalog, const std::filesystem::path& dataFolder) {
    CatalogWords words = CatalogWords::read(catalog);
    // Returns before the assignment, so a check set up earlier stays in force. A successful call
    // replaces it, along with all texts passed over so far.
    if (words.empty()) return false;
    translationCheck() = TranslationCheck{std::move(words), dataFolder};
    return true;
}

bool textsTranslated(QWidget& widget, const std::filesystem::path& out, const std::string& name) {
    auto& check = translationCheck();
    if (!check) return true;
    // Done anew for each picture, since files may have been added to the folder after the last
    // one.
    check->words.passOverNamesUnder(check->dataFolder);
    return reportTextProblems(textProblems(widget, check->words), out, name);
}

void passOverFixtureTexts(const QStringList& texts) {
    // Has no effect while the check is off, so it must be called after checkTranslatedTexts.
    if (auto& check = translationCheck()) check->words.passOverTexts(texts);
}

bool menuTextsTranslated(QWidget& menu, const std::filesystem::path& out, const std::string& name) {
    auto& check = translationCheck();
    if (!check) return true;
    // Works with the words as they stand and does not read the data folder again, as
    // textsTranslated does.
    return reportTextProblems(menuTextProblems(menu, check->words), out, name);
}

bool save(QWidget& widget, const std::filesystem::path& out, const std::string& name, Waiting waiting) {
    // A page still loading on a busy machine is given time to finish before it is taken.
    if (waiting == Waiting::notShown) {
        QElapsedTimer timer;
        timer.start();
        while (!shownBusyBars(widget).empty() && timer.elapsed() < 60'000) settle(20);
    }
    const QPixmap picture = widget.grab();
    // Without a picture there is nothing to report on, so the checks below are skipped. Their own
    // failures don't stop each other: all of them run and the results are joined at the end.
    if (!save(picture, out, name)) return false;
    // A busy bar nobody asked for: the picture was taken before its page was ready.
    bool ready = true;
    // Looked at again because the wait above gives up after 60 seconds.
    if (waiting == Waiting::notShown)
        for (const auto& bar : shownBusyBars(widget)) {
            std::fprintf(stderr, "%s shows a busy bar it didn't ask for (%s)\n", name.c_str(), bar.c_str());
            ready = false;
        }
    // Drawn from the widget again rather than enlarged from the picture. The event loop does not
    // run in between, so both show the same state.
    const QImage drawing = drawnAt(widget);
    std::ofstream report(out / "contrast.txt", std::ios::app);
    bool readable = true;
    // Every text gets a line in the report, and only weak ones a message. The text is filled in
    // last, so a "%1" inside it is not taken for a placeholder, and simplified() removes tabs and
    // line breaks that would split the line.
    for (const auto& text : textContrasts(widget, drawing)) {
        const auto line = QStringLiteral("%1\t%2\t%3,%4 %5x%6\t%7")
                              .arg(QString::fromStdString(name))
                              .arg(text.ratio, 0, 'f', 2)
                              .arg(text.area.x())
                              .arg(text.area.y())
                              .arg(text.area.width())
                              .arg(text.area.height())
                              .arg(text.text.simplified().left(60))
                              .toStdString();
        report << line << '\n';
        // Compares the unrounded ratio: 4.496 is written as 4.50 and still fails.
        if (text.ratio >= leastTextContrast) continue;
        std::fprintf(stderr, "Text below %.1f:1 in %s\n", leastTextContrast, line.c_str());
        readable = false;
    }
    // Checkbox indicators apart: they are drawn, not written, and need 3:1.
    std::ofstream indicators(out / "indicators.txt", std::ios::app);
    for (const auto& box : indicatorContrasts(widget, drawing)) {
        const auto line = QStringLiteral("%1\t%2\t%3,%4 %5x%6\t%7")
                              .arg(QString::fromStdString(name))
                              .arg(box.ratio, 0, 'f', 2)
                              .arg(box.area.x())
                              .arg(box.area.y())
                              .arg(box.area.width())
                              .arg(box.area.height())
                              .arg(box.text.simplified().left(60))
                              .toStdString();
        indicators << line << '\n';
        if (box.ratio >= leastIndicatorContrast) continue;
        std::fprintf(stderr, "Checkbox below %.1f:1 in %s\n", leastIndicatorContrast, line.c_str());
        readable = false;
    }
    // In the pseudo-locale: every text translated and whole.
    const bool translated = textsTranslated(widget, out, name);
    // The translation check has already run by now, so its report is written even when the
    // contrast failed.
    return readable && ready && translated;
}

void writeBytes(const std::filesystem::path& path, std::size_t bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // An existing file is replaced.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

std::shared_ptr<const app::ScanDocument> scanHome(app::AppModel& model, const std::filesystem::path& home) {
    auto scanned = scanner::DiskScanner::scan(home.string(), scanner::ScanOptions{});
    auto catalog = rules::RuleCatalog::loadBundled();
    // The next revision is taken only further down, so a failed scan uses none up.
    if (!scanned || !catalog) return nullptr;
    // One moment serves both the matcher and the document, so ages are judged against the same
    // time in both.
    const auto now = support::SystemClock::shared().now();
    rules::RuleMatcher matcher(std::move(catalog).value(), rules::PathContext("/", home.string()),
                               rules::Denylist::builtIn(), now);
    return std::make_shared<const app::ScanDocument>(
        app::ScanDocument::make(std::move(scanned).value(), matcher, model.nextRevision(), now, app::makeNodePaint));
}

}  // namespace app_bench
