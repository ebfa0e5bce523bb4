/*
 * Lays out two made-up homes on disk, scans each into the running model, builds their pages
 * directly and grabs the window once per page and look. For each home the order matters: the files
 * are written, the scanned document is set on the model, and only then are the pages built,
 * because the builder is given the model's current document and size mode. Each picture then swaps
 * a prebuilt page into the model's stored pages. Document, section and size mode are shared with
 * the rest of the program, so they are set again after the last picture.
 */
#include "app/bench/OwnFilesShots.h"

#include <sys/time.h>

#include <fstream>

#include "app/bench/PictureSupport.h"
#include "app/core/Appearance.h"
#include "app/hubs/HubBuilder.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "platform/plist/PropertyList.h"

namespace fs = std::filesystem;
using app_bench::save;
using app_bench::settle;
using app_bench::writeBytes;

namespace app {

namespace own_files_shots {

constexpr double day = 86'400;
// Being 64-bit, this keeps products such as 6'200 * MB, which is 6,200,000,000, from overflowing a
// 32-bit int.
constexpr std::uint64_t MB = 1'000'000;

// Makes the parent folders first, since an ofstream creates a missing file but not its folders. A
// file already there is truncated.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

/// A file of `bytes` length with no data written, last changed `days` ago.
void sparse(const fs::path& path, std::uint64_t bytes, support::Date now, double days) {
    // resize_file needs an existing file, so an empty one is made first. Growing it adds only
    // length, so a 6.2 GB file takes next to no disk space where the file system supports holes.
    writeText(path, "");
    fs::resize_file(path, bytes);
    // The times are set last because creating and resizing both stamp the file with the present.
    // For 400 days this is 34,560,000 seconds before now; the cast drops the fraction, and access
    // and change time get the same value.
    const double when = now.unixTime() - days * day;
    const timeval times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
    ::utimes(path.c_str(), times);
}

std::string plist(const platform::PlistDictionary& entries) {
    return platform::xmlPropertyList(platform::PlistValue{entries});
}

void layOutMacHome(const fs::path& home, support::Date now) {
    using platform::PlistDate;
    using platform::PlistValue;
    const fs::path backups = home / "Library/Application Support/MobileSync/Backup";
    // Each backup gets three files: Info.plist describing the device and the backup's date,
    // Manifest.plist with the encryption flag, and one payload sized by `bytes` that gives the
    // backup its bulk.
    auto backup = [&](const char* folder, const char* name, const char* type, const char* version, double daysAgo,
                      bool encrypted, std::size_t bytes) {
        // Property list dates count from the reference date, not the Unix epoch, hence
        // sinceReferenceDate. A backup 3 days old is dated 259,200 seconds before now.
        writeText(backups / folder / "Info.plist",
                  plist({{"Device Name", PlistValue{std::string(name)}},
                         {"Product Type", PlistValue{std::string(type)}},
                         {"Product Version", PlistValue{std::string(version)}},
                         {"Last Backup Date", PlistValue{PlistDate{now.adding(-daysAgo * day).sinceReferenceDate}}}}));
        writeText(backups / folder / "Manifest.plist", plist({{"IsEncrypted", PlistValue{encrypted}}}));
        writeBytes(backups / folder / "3d/3d0d7e5fb2ce288813306e4d4636395e047a3d28", bytes);
    };
    backup("00008110-001A2B3C4D5E6F70", "Anna's iPhone", "iPhone15,2", "17.5", 3, true, 2'400'000);
    backup("00008027-000E3D1A2B3C4D5E", "Kitchen iPad", "iPad8,1", "16.7", 410, false, 1'700'000);
    const fs::path attachments = home / "Library/Messages/Attachments";
    writeBytes(attachments / "0a/00/IMG_0412.jpeg", 2'100'000);
    writeBytes(attachments / "1b/11/IMG_0533.heic", 1'600'000);
    writeBytes(attachments / "2c/12/Screenshot 2026-11-03.png", 700'000);
    writeBytes(attachments / "3d/13/Birthday.mov", 3'900'000);
    writeBytes(attachments / "4e/14/Audio Message.m4a", 300'000);
    writeBytes(attachments / "5f/15/Lease agreement.pdf", 450'000);
    writeBytes(home / "Library/Mail/V10/4A1B2C3D-ACCOUNT/INBOX.mbox/Messages/1412.emlx", 1'300'000);
    const fs::path downloads = home / "Library/Containers/com.apple.mail/Data/Library/Mail Downloads";
    writeBytes(downloads / "5F2A01B3/Invoice 2026-11.pdf", 240'000);
    writeBytes(downloads / "5F2A01B3/Floor plan.jpg", 980'000);
    writeBytes(downloads / "7C9D04E1/Slides.key", 1'500'000);
    writeBytes(home / "Library/iTunes/iPhone Software Updates/iPhone15,2_17.5_21F79_Restore.ipsw", 3'300'000);
    writeBytes(home / "Downloads/Example-2.3.dmg", 900'000);
    sparse(home / "Movies/Trips/Iceland 2019.mov", 6'200 * MB, now, 3 * 365);
    sparse(home / "Documents/Archive/photos-2018.zip", 2'700 * MB, now, 2 * 365);
}

void layOutLinuxHome(const fs::path& home, support::Date now) {
    writeBytes(home / "Downloads/tool_1.0_amd64.deb", 850'000);
    writeBytes(home / "Downloads/Krita-5.2.2-x86_64.AppImage", 2'400'000);
    writeBytes(home / "Downloads/nvidia-driver.run", 1'100'000);
    writeBytes(home / "Downloads/report.pdf", 120'000);
    // An archive in Downloads, untouched for years: also one of the large and old files.
    sparse(home / "Downloads/photos-2021.tar.gz", 681'600'000, now, 4 * 365);
    // The sparse files of this home are all at least 650 MB long and 400 days old, so they clear
    // the 500 MB passed to the builder.
    sparse(home / "Videos/holiday-2019.mkv", 4'100 * MB, now, 3 * 365);
    sparse(home / "Videos/Screencasts/demo-raw.mp4", 1'300 * MB, now, 700);
    sparse(home / "Documents/db-dump-2022.sql", 780 * MB, now, 800);
    sparse(home / "Documents/debian-12-netinst.iso", 650 * MB, now, 400);
    sparse(home / "backup-old.tar", 2'200 * MB, now, 900);
}

const std::pair<AppAppearance, const char*> looks[] = {{AppAppearance::light, "light"}, {AppAppearance::dark, "dark"}};

/// The home's pages as the builder makes them, with the home's own short paths; they stand in
/// for the model's builds (whose paths are those of the model's home).
HubPages ownPages(AppModel& model, const fs::path& home, const AppleDataInputs& inputs) {
    // Document and size mode are read from the model at this moment, so both must be set before
    // the call. The PathContext names the scratch home as the home folder.
    return HubBuilder::buildPages(model.scan().document(), model.hubs().hubLive(), inputs,
                                  rules::PathContext("/", home.string()), model.mapTools().sizeMode());
}

/// The page shown in the window, light and dark. Once the view has asked for its build and the
/// build has landed, the home's own page takes its place.
bool picture(AppModel& model, MainWindow& window, const HubPages& pages, SidebarItem page, const fs::path& out,
             const std::string& name) {
    model.setSection(page);
    // Waits in slices of 20 ms, at most 200 of them or about 4 seconds, and stops once the model
    // holds a page. Storing the prebuilt page sooner would let the landing build replace it.
    for (int i = 0; i < 200 && !model.hubs().hubPage(page); ++i) settle(20);
    settle(300);
    model.hubs().mutateHubPages([&](HubPages& stored) { stored[page] = pages.at(page); });
    bool written = true;
    for (const auto& [appearance, look] : looks) {
        applyAppearance(appearance);
        settle(200);
        // The &= operator evaluates its right side even when `written` is already false, so one
        // failed picture doesn't keep the later ones from being made.
        written &= app_bench::textsTranslated(window, out, name + "-" + look + ".png");
        written &= save(window.grab(), out, name + "-" + look + ".png");
    }
    applyAppearance(AppAppearance::light);
    return written;
}

}  // namespace own_files_shots

using namespace own_files_shots;

bool writeOwnFilesShots(AppModel& model, MainWindow& window, const fs::path& scratch, const fs::path& out) {
    const auto keptDocument = model.scan().document();
    const auto keptSection = model.section();
    const auto keptMode = model.mapTools().sizeMode();
    fs::create_directories(out);
    const auto now = support::SystemClock::shared().now();
    bool written = true;
    // The sparse files' lengths are what the pages show.
    model.mapTools().setSizeMode(SizeMode::logical);

    const fs::path mac = scratch / "mac-home";
    layOutMacHome(mac, now);
    auto document = app_bench::scanHome(model, mac);
    if (!document) {
        std::fprintf(stderr, "The Mac-shaped home didn't scan\n");
        return false;
    }
    model.scan().setDocument(document);
    const HubPages macHomePages = ownPages(model, mac, AppleDataInputs{{500 * MB, 1}, true, now, {}});
    const std::pair<SidebarItem, const char*> macPages[] = {{SidebarItem::backups, "mac-backups"},
                                                            {SidebarItem::messages, "mac-messages"},
                                                            {SidebarItem::mail, "mac-mail"},
                                                            {SidebarItem::installers, "mac-installers"},
                                                            {SidebarItem::largeFiles, "mac-large-files"}};
    for (const auto& [page, name] : macPages) written &= picture(model, window, macHomePages, page, out, name);

    const fs::path linuxHome = scratch / "linux-home";
    layOutLinuxHome(linuxHome, now);
    document = app_bench::scanHome(model, linuxHome);
    if (!document) {
        std::fprintf(stderr, "The home like this computer's didn't scan\n");
        return false;
    }
    model.scan().setDocument(document);
    // The desktop says the disk image was opened last week: the page leaves it out and says so.
    const std::string opened = (linuxHome / "Documents/debian-12-netinst.iso").string();
    // Answers only for an exact match of the path string; nullopt means no opening is known.
    // Without this answer the 650 MB image, unchanged for 400 days, would look like the other
    // large old files.
    const auto openedLately = [opened, now](const std::string& path) -> std::optional<support::Date> {
        if (path == opened) return now.adding(-7 * day);
        return std::nullopt;
    };
    const HubPages linuxHomePages = ownPages(model, linuxHome, AppleDataInputs{{500 * MB, 1}, true, now, openedLately});
    written &= picture(model, window, linuxHomePages, SidebarItem::installers, out, "linux-installers");
    written &= picture(model, window, linuxHomePages, SidebarItem::largeFiles, out, "linux-large-files");

    // This runs even when a picture could not be written, since failures only clear `written`. The
    // last settle gives the window time to take up the restored state.
    model.setSection(keptSection);
    model.mapTools().setSizeMode(keptMode);
    model.scan().setDocument(keptDocument);
    settle(100);
    return written;
}

}  // namespace app
