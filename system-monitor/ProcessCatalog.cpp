#include "system-monitor/ProcessCatalog.h"

#include <array>

#include "support/Precondition.h"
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

// In declaration order of the families; checked once below.
constexpr std::array<Entry, 45> entries = {{
    {F::launchd, "launchd", "gearshape.2", "Starts and looks after every other process on your Mac."},
    {F::windowServer, "Window Server", "macwindow.on.rectangle",
     "Draws everything on your displays. More windows, displays and animation mean more work for it."},
    {F::spotlight, "Spotlight", "magnifyingglass",
     "Indexes your files so search can find them. It's busy for a while after an update or a lot of new files."},
    {F::timeMachine, "Time Machine", "clock.arrow.circlepath", "Backs up your Mac."},
    {F::photosLibrary, "Photos library", "photo.on.rectangle",
     "Looks after your photo library: finds people, places and things for search, and syncs iCloud Photos."},
    {F::iCloud, "iCloud", "icloud", "Keeps iCloud Drive and apps' iCloud data in sync."},
    {F::backgroundTransfers, "Background downloads", "arrow.up.arrow.down",
     "Downloads and uploads that apps hand to macOS, such as iCloud files and updates."},
    {F::softwareUpdate, "Software Update", "arrow.triangle.2.circlepath",
     "Checks for, downloads or prepares macOS updates."},
    {F::malwareProtection, "XProtect", "checkmark.shield",
     "Apple's built-in malware protection, checking apps and files."},
    {F::gatekeeper, "Gatekeeper", "lock.shield",
     "Checks that the apps you open come from identified developers and haven't been changed."},
    {F::audio, "Core Audio", "speaker.wave.2", "Plays and records sound for every app."},
    {F::logging, "System logs", "list.bullet.rectangle", "Keeps the logs macOS and apps write about what they do."},
    {F::diagnostics, "Diagnostics", "stethoscope",
     "Writes a report when an app quits unexpectedly or stops responding. Reports stay on your Mac unless you "
     "share them."},
    {F::fileEvents, "File changes", "doc.badge.clock", "Tells Spotlight, Time Machine and apps which files changed."},
    {F::purgeableSpace, "Purgeable space", "internaldrive",
     "Frees purgeable space, such as caches macOS can recreate, when the disk needs room."},
    {F::disks, "Disks", "externaldrive", "Mounts disks and disk images, and keeps track of them."},
    {F::certificates, "Certificates", "checkmark.seal",
     "Checks the certificates behind secure connections and signed apps."},
    {F::keychain, "Keychain", "key", "Keeps your passwords, keys and passkeys, and syncs them with iCloud Keychain."},
    {F::webContent, "Web content", "globe",
     "Web pages in Safari, and web views inside other apps. Each tab or view runs as a process of its own."},
    {F::virtualMachine, "Virtual machines", "shippingbox",
     "A virtual machine, such as Docker's or a Linux or macOS one. It keeps its memory while it runs."},
    {F::siri, "Siri", "waveform", "Answers Siri and runs shortcuts' actions."},
    {F::suggestions, "Siri Suggestions", "sparkles",
     "Learns from how you use your Mac, on your Mac, to suggest apps, contacts and actions."},
    {F::appStore, "App Store downloads", "arrow.down.app", "Downloads and updates App Store apps."},
    {F::installer, "Installer", "arrow.down.to.line", "Installs apps, packages and updates."},
    {F::launchServices, "Launch Services", "app.badge",
     "Keeps track of your apps and which one opens each kind of file."},
    {F::preferences, "Settings storage", "slider.horizontal.3", "Reads and saves apps' settings."},
    {F::location, "Location Services", "location", "Works out your Mac's location for the apps you allow."},
    {F::bluetooth, "Bluetooth", "dot.radiowaves.left.and.right",
     "Connects keyboards, mice, headphones and other Bluetooth devices."},
    {F::wifi, "Wi-Fi", "wifi", "Joins Wi-Fi networks and keeps the connection going."},
    {F::continuity, "AirDrop and Continuity", "laptopcomputer.and.iphone",
     "AirDrop, Handoff, Universal Clipboard and AirPlay between your devices."},
    {F::privacy, "Privacy permissions", "hand.raised",
     "Remembers which apps may use your camera, microphone, files and more."},
    {F::video, "Video", "film", "Decodes or encodes video for an app that plays, records or converts it."},
    {F::wallpaper, "Wallpaper", "photo.artframe", "Draws your wallpaper, including the moving ones."},
    {F::widgets, "Widgets", "rectangle.3.group",
     "Keeps the widgets on your desktop and in Notification Center up to date."},
    {F::notifications, "Notifications", "bell", "Shows notifications and Notification Center."},
    {F::menuBar, "Menu bar", "menubar.rectangle", "Control Center and macOS's own items in the menu bar."},
    {F::dock, "Dock", "dock.rectangle", "The Dock, Launchpad and Mission Control."},
    {F::loginWindow, "Login window", "person.crop.circle",
     "Looks after your login session: logging in, locking and switching users."},
    {F::accounts, "Accounts", "person.2", "Looks up user accounts and the internet accounts apps use."},
    {F::simulator, "Simulators", "iphone",
     "Simulated iPhones, iPads and other devices from Xcode. Each one runs hundreds of processes while it's "
     "booted."},
    {F::compiler, "Building code", "hammer",
     "Compiles software for Xcode, a package manager or another developer tool."},
    {F::javaScript, "JavaScript", "curlybraces",
     "Runs a JavaScript program, such as a development server, a build tool or an app's helper."},
    {F::python, "Python", "chevron.left.forwardslash.chevron.right", "Runs a Python program."},
    {F::java, "Java", "cup.and.saucer", "Runs a Java program, such as Gradle for Android Studio, or a server."},
    {F::ollama, "Ollama", "cpu",
     "Runs local AI models. A loaded model holds on to its memory until Ollama unloads it."},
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

std::string_view title(ProcessFamily family) {
    return entryOf(family).title;
}

std::string_view explanation(ProcessFamily family) {
    return SystemWording::text(entryOf(family).explanation);
}

std::string_view symbol(ProcessFamily family) {
    return entryOf(family).symbol;
}

}  // namespace system_monitor::ProcessFamilies
