#pragma once
// What the picture makers of app_screenshots share: the event loop run for a while, the map waited
// for, pictures saved as PNG files (their texts' contrast checked), and files of a given size for the homes they lay out.

#include <QPixmap>
#include <QStringList>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/AppModel.h"
#include "app/shell/MainWindow.h"

namespace app_bench {

/// Before the application is made: draws with fixed fonts and no desktop theme, the same on every
/// machine. Fontconfig reads a setup written into `folder` (made) that knows only the DejaVu fonts
/// (the Debian package fonts-dejavu-core) with fixed smoothing and hinting; the Qt variables that
/// choose a desktop theme, a style or a scale are cleared.
void useFixedLook(const std::filesystem::path& folder);

/// Runs the event loop for `milliseconds` (layouts on worker threads land, fades run).
void settle(int milliseconds);

/// Waits until the window's map has installed its newest layout and its fade ended.
void settleMap(app::MainWindow& window);

/// Saves the picture as `out`/`name` and prints its path; false (and a message) when it could not.
bool save(const QPixmap& picture, const std::filesystem::path& out, const std::string& name);
/// Whether a picture is meant to show something still at work (a busy bar).
enum class Waiting { notShown, shown };

/// Saves the widget's picture as `out`/`name` and checks it: each text its labels, buttons and list
/// cells show is written with its contrast to `out`/contrast.txt; false (and a message for each) when
/// a text stands out from its background by less than 4.5:1, and false (and a message) when the
/// picture shows a busy bar that `waiting` doesn't ask for: a page taken before its content was
/// ready.
bool save(QWidget& widget, const std::filesystem::path& out, const std::string& name,
          Waiting waiting = Waiting::notShown);

/// From now on every picture `save` takes is checked for texts the catalog did not translate or
/// that are cut short (see PictureTexts.h), the words of the names under `dataFolder` passed over:
/// for a run in the pseudo-locale. Problems are written to `out`/texts.txt and make `save` false.
/// False (and nothing checked) when the catalog has no texts to check against.
bool checkTranslatedTexts(const std::filesystem::path& catalog, const std::filesystem::path& dataFolder);

/// Under the check above, checks the texts `widget` shows, for a picture saved from its grab as
/// `out`/`name`; true without the check.
bool textsTranslated(QWidget& widget, const std::filesystem::path& out, const std::string& name);

/// Under the check above, these texts are data the pictures show (a fixture's names), not texts to
/// translate.
void passOverFixtureTexts(const QStringList& texts);

/// The problems of a menu's texts under the check above (none without it), each with a message.
bool menuTextsTranslated(QWidget& menu, const std::filesystem::path& out, const std::string& name);

/// The busy bars (progress bars without a range) visible in the widget, by accessible name or
/// object name.
std::vector<std::string> shownBusyBars(QWidget& widget);

/// A file of `bytes` bytes at `path`, its folders made.
void writeBytes(const std::filesystem::path& path, std::size_t bytes);

/// The home scanned for real and analysed with the shipped catalog (its home folder as "~"), with
/// the model's next revision; none when the scan or the catalog failed.
std::shared_ptr<const app::ScanDocument> scanHome(app::AppModel& model, const std::filesystem::path& home);

}  // namespace app_bench
