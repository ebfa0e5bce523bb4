#include "system-monitor/ProcessCatalog.h"

#include <array>

#include "support/Precondition.h"
#include "support/Translation.h"
#include "system-monitor/SystemWording.h"

namespace system_monitor::ProcessFamilies {

namespace {

struct Entry {
    ProcessFamily family;
    std::string_view title;
    std::string_view symbol;
    std::string_view explanation;
};

using F = ProcessFamily;

// In declaration order of the families; checked once below. The texts are marked for the catalog
// where they are shown as written; the two explanations with a form of this system's own
// (SystemWording.h) are in the catalog in that form.
constexpr std::array<Entry, 45> entries = {{
    {F::launchd, PARDLE_TR_NOOP("SystemMonitor", "launchd"), "gearshape.2",
     PARDLE_TR_NOOP("SystemMonitor", "Starts and looks after every other process on your Mac.")},
    {F::windowServer, PARDLE_TR_NOOP("SystemMonitor", "Window Server"), "macwindow.on.rectangle",
     PARDLE_TR_NOOP("SystemMonitor",
                    "Draws everything on your displays. More windows, displays and animation mean more work for it.")},
    {F::spotlight, PARDLE_TR_NOOP("SystemMonitor", "Spotlight"), "magnifyingglass",
     PARDLE_TR_NOOP(
         "SystemMonitor",
         "Indexes your files so search can find them. It's busy for a while after an update or a lot of new files.")},
    {F::timeMachine, PARDLE_TR_NOOP("SystemMonitor", "Time Machine"), "clock.arrow.circlepath",
     PARDLE_TR_NOOP("SystemMonitor", "Backs up your Mac.")},
    {F::photosLibrary, PARDLE_TR_NOOP("SystemMonitor", "Photos library"), "photo.on.rectangle",
     PARDLE_TR_NOOP(
         "SystemMonitor",
         "Looks after your photo library: finds people, places and things for search, and syncs iCloud Photos.")},
    {F::iCloud, PARDLE_TR_NOOP("SystemMonitor", "iCloud"), "icloud",
     PARDLE_TR_NOOP("SystemMonitor", "Keeps iCloud Drive and apps' iCloud data in sync.")},
    {F::backgroundTransfers, PARDLE_TR_NOOP("SystemMonitor", "Background downloads"), "arrow.up.arrow.down",
     PARDLE_TR_NOOP("SystemMonitor",
                    "Downloads and uploads that apps hand to macOS, such as iCloud files and updates.")},
    {F::softwareUpdate, PARDLE_TR_NOOP("SystemMonitor", "Software Update"), "arrow.triangle.2.circlepath",
     PARDLE_TR_NOOP("SystemMonitor", "Checks for, downloads or prepares macOS updates.")},
    {F::malwareProtection, PARDLE_TR_NOOP("SystemMonitor", "XProtect"), "checkmark.shield",
     PARDLE_TR_NOOP("SystemMonitor", "Apple's built-in malware protection, checking apps and files.")},
    {F::gatekeeper, PARDLE_TR_NOOP("SystemMonitor", "Gatekeeper"), "lock.shield",
     PARDLE_TR_NOOP("SystemMonitor",
                    "Checks that the apps you open come from identified developers and haven't been changed.")},
    {F::audio, PARDLE_TR_NOOP("SystemMonitor", "Core Audio"), "speaker.wave.2",
     PARDLE_TR_NOOP("SystemMonitor", "Plays and records sound for every app.")},
    {F::logging, PARDLE_TR_NOOP("SystemMonitor", "System logs"), "list.bullet.rectangle",
     PARDLE_TR_NOOP("SystemMonitor", "Keeps the logs macOS and apps write about what they do.")},
    {F::diagnostics, PARDLE_TR_NOOP("SystemMonitor", "Diagnostics"), "stethoscope",
     PARDLE_TR_NOOP(
         "SystemMonitor",
         "Writes a report when an app quits unexpectedly or stops responding. Reports stay on your Mac unless you "
         "share them.")},
    {F::fileEvents, PARDLE_TR_NOOP("SystemMonitor", "File changes"), "doc.badge.clock",
     PARDLE_TR_NOOP("SystemMonitor", "Tells Spotlight, Time Machine and apps which files changed.")},
    {F::purgeableSpace, PARDLE_TR_NOOP("SystemMonitor", "Purgeable space"), "internaldrive",
     PARDLE_TR_NOOP("SystemMonitor",
                    "Frees purgeable space, such as caches macOS can recreate, when the disk needs room.")},
    {F::disks, PARDLE_TR_NOOP("SystemMonitor", "Disks"), "externaldrive",
     PARDLE_TR_NOOP("SystemMonitor", "Mounts disks and disk images, and keeps track of them.")},
    {F::certificates, PARDLE_TR_NOOP("SystemMonitor", "Certificates"), "checkmark.seal",
     PARDLE_TR_NOOP("SystemMonitor", "Checks the certificates behind secure connections and signed apps.")},
    {F::keychain, PARDLE_TR_NOOP("SystemMonitor", "Keychain"), "key",
     PARDLE_TR_NOOP("SystemMonitor", "Keeps your passwords, keys and passkeys, and syncs them with iCloud Keychain.")},
    {F::webContent, PARDLE_TR_NOOP("SystemMonitor", "Web content"), "globe",
     PARDLE_TR_NOOP(
         "SystemMonitor",
         "Web pages in Safari, and web views inside other apps. Each tab or view runs as a process of its own.")},
    {F::virtualMachine, PARDLE_TR_NOOP("SystemMonitor", "Virtual machines"), "shippingbox",
     "A virtual machine, such as Docker's or a Linux or macOS one. It keeps its memory while it runs."},
    {F::siri, PARDLE_TR_NOOP("SystemMonitor", "Siri"), "waveform",
     PARDLE_TR_NOOP("SystemMonitor", "Answers Siri and runs shortcuts' actions.")},
    {F::suggestions, PARDLE_TR_NOOP("SystemMonitor", "Siri Suggestions"), "sparkles",
     PARDLE_TR_NOOP("SystemMonitor",
                    "Learns from how you use your Mac, on your Mac, to suggest apps, contacts and actions.")},
    {F::appStore, PARDLE_TR_NOOP("SystemMonitor", "App Store downloads"), "arrow.down.app",
     PARDLE_TR_NOOP("SystemMonitor", "Downloads and updates App Store apps.")},
    {F::installer, PARDLE_TR_NOOP("SystemMonitor", "Installer"), "arrow.down.to.line",
     PARDLE_TR_NOOP("SystemMonitor", "Installs apps, packages and updates.")},
    {F::launchServices, PARDLE_TR_NOOP("SystemMonitor", "Launch Services"), "app.badge",
     PARDLE_TR_NOOP("SystemMonitor", "Keeps track of your apps and which one opens each kind of file.")},
    {F::preferences, PARDLE_TR_NOOP("SystemMonitor", "Settings storage"), "slider.horizontal.3",
     PARDLE_TR_NOOP("SystemMonitor", "Reads and saves apps' settings.")},
    {F::location, PARDLE_TR_NOOP("SystemMonitor", "Location Services"), "location",
     PARDLE_TR_NOOP("SystemMonitor", "Works out your Mac's location for the apps you allow.")},
    {F::bluetooth, PARDLE_TR_NOOP("SystemMonitor", "Bluetooth"), "dot.radiowaves.left.and.right",
     PARDLE_TR_NOOP("SystemMonitor", "Connects keyboards, mice, headphones and other Bluetooth devices.")},
    {F::wifi, PARDLE_TR_NOOP("SystemMonitor", "Wi-Fi"), "wifi",
     PARDLE_TR_NOOP("SystemMonitor", "Joins Wi-Fi networks and keeps the connection going.")},
    {F::continuity, PARDLE_TR_NOOP("SystemMonitor", "AirDrop and Continuity"), "laptopcomputer.and.iphone",
     PARDLE_TR_NOOP("SystemMonitor", "AirDrop, Handoff, Universal Clipboard and AirPlay between your devices.")},
    {F::privacy, PARDLE_TR_NOOP("SystemMonitor", "Privacy permissions"), "hand.raised",
     PARDLE_TR_NOOP("SystemMonitor", "Remembers which apps may use your camera, microphone, files and more.")},
    {F::video, PARDLE_TR_NOOP("SystemMonitor", "Video"), "film",
     PARDLE_TR_NOOP("SystemMonitor", "Decodes or encodes video for an app that plays, records or converts it.")},
    {F::wallpaper, PARDLE_TR_NOOP("SystemMonitor", "Wallpaper"), "photo.artframe",
     PARDLE_TR_NOOP("SystemMonitor", "Draws your wallpaper, including the moving ones.")},
    {F::widgets, PARDLE_TR_NOOP("SystemMonitor", "Widgets"), "rectangle.3.group",
     PARDLE_TR_NOOP("SystemMonitor", "Keeps the widgets on your desktop and in Notification Center up to date.")},
    {F::notifications, PARDLE_TR_NOOP("SystemMonitor", "Notifications"), "bell",
     PARDLE_TR_NOOP("SystemMonitor", "Shows notifications and Notification Center.")},
    {F::menuBar, PARDLE_TR_NOOP("SystemMonitor", "Menu bar"), "menubar.rectangle",
     PARDLE_TR_NOOP("SystemMonitor", "Control Center and macOS's own items in the menu bar.")},
    {F::dock, PARDLE_TR_NOOP("SystemMonitor", "Dock"), "dock.rectangle",
     PARDLE_TR_NOOP("SystemMonitor", "The Dock, Launchpad and Mission Control.")},
    {F::loginWindow, PARDLE_TR_NOOP("SystemMonitor", "Login window"), "person.crop.circle",
     PARDLE_TR_NOOP("SystemMonitor", "Looks after your login session: logging in, locking and switching users.")},
    {F::accounts, PARDLE_TR_NOOP("SystemMonitor", "Accounts"), "person.2",
     PARDLE_TR_NOOP("SystemMonitor", "Looks up user accounts and the internet accounts apps use.")},
    {F::simulator, PARDLE_TR_NOOP("SystemMonitor", "Simulators"), "iphone",
     PARDLE_TR_NOOP(
         "SystemMonitor",
         "Simulated iPhones, iPads and other devices from Xcode. Each one runs hundreds of processes while it's "
         "booted.")},
    {F::compiler, PARDLE_TR_NOOP("SystemMonitor", "Building code"), "hammer",
     "Compiles software for Xcode, a package manager or another developer tool."},
    {F::javaScript, PARDLE_TR_NOOP("SystemMonitor", "JavaScript"), "curlybraces",
     PARDLE_TR_NOOP("SystemMonitor",
                    "Runs a JavaScript program, such as a development server, a build tool or an app's helper.")},
    {F::python, PARDLE_TR_NOOP("SystemMonitor", "Python"), "chevron.left.forwardslash.chevron.right",
     PARDLE_TR_NOOP("SystemMonitor", "Runs a Python program.")},
    {F::java, PARDLE_TR_NOOP("SystemMonitor", "Java"), "cup.and.saucer",
     PARDLE_TR_NOOP("SystemMonitor", "Runs a Java program, such as Gradle for Android Studio, or a server.")},
    {F::ollama, PARDLE_TR_NOOP("SystemMonitor", "Ollama"), "cpu",
     PARDLE_TR_NOOP("SystemMonitor",
                    "Runs local AI models. A loaded model holds on to its memory until Ollama unloads it.")},
}};

constexpr bool inDeclarationOrder() {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (static_cast<std::size_t>(entries[i].family) != i) return false;
    }
    return true;
}
static_assert(inDeclarationOrder(), "one catalog entry per family, in declaration order");

const Entry& entryOf(ProcessFamily family) {
    const auto index = static_cast<std::size_t>(family);
    PARDLE_PRECONDITION(index < entries.size());
    return entries[index];
}

}  // namespace

std::string title(ProcessFamily family) {
    return support::translated("SystemMonitor", entryOf(family).title);
}

std::string explanation(ProcessFamily family) {
    return SystemWording::shown(entryOf(family).explanation);
}

std::string_view symbol(ProcessFamily family) {
    return entryOf(family).symbol;
}

}  // namespace system_monitor::ProcessFamilies
