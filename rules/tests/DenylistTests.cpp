/*
 * Checks which paths are barred from removal. A Denylist is made from the built-in lists plus
 * extra folders, or from lists the test passes in, and neverRemoves then judges a path in its
 * short form, with ~ for the home folder. A folder entry bars the folder and those above it but
 * leaves its contents free, while a tree entry bars its contents too. The extra folders come from
 * parseUserDirectories, which reads them out of a text, and from mountPointFolders, which needs a
 * PathContext to bring mount points into the same short form.
 */
#include <gtest/gtest.h>

#include <thread>

#include "rules/Denylist.h"
#include "rules/PathContext.h"

namespace rules {
namespace {

TEST(Denylist, BuiltInLists) {
    const Denylist list = Denylist::builtInWith({});
    // The empty argument adds no folders, so both counts belong to the built-in lists alone.
    // Adding or dropping a built-in entry means changing the number here as well.
    EXPECT_EQ(list.folders().size(), 48u);
    EXPECT_EQ(list.protectedTrees().size(), 40u);
    EXPECT_EQ(list.protectedPackageExtensions(),
              (std::vector<std::string>{"fcpbundle", "imovielibrary", "musiclibrary", "photoslibrary"}));
    EXPECT_EQ(list.userFolders(), (std::vector<std::string>{"~/Desktop", "~/Documents"}));
}

TEST(Denylist, NeverRemoves) {
    const Denylist& list = Denylist::builtIn();
    struct Case {
        const char* path;
        bool never;
    };
    // Near misses show how names are compared. /private/var/folder is free although it is a
    // textual prefix of the protected /private/var/folders, because whole components count.
    // ~/Dropboxes is barred but ~/Boxes is not: Dropbox is matched as the start of a name, Box
    // only as a full one, and both only directly in the home folder. For packages the dot decides:
    // .imovielibrary has the extension even with nothing before it, while fcpbundle without a dot
    // is an ordinary name.
    const std::vector<Case> cases{
        {"/", true},
        {"~", true},
        {"~/Library", true},
        {"~/Library/Caches", true},
        {"~/Library/Caches/com.example.app", false},
        {"~/Library/Application Support", true},
        {"~/Library/Application Support/Example", false},
        {"/System/Library/Fonts", true},
        {"/private/var/folders/xy/T", true},
        {"/private/var/folder", false},
        {"/usr", true},
        {"/usr/local/share", false},
        {"/private", true},
        {"~/Dropbox", true},
        {"~/Dropbox (Personal)/notes.txt", true},
        {"~/Dropboxes", true},
        {"~/Documents/Dropbox", false},
        {"~/Box", true},
        {"~/Box/a", true},
        {"~/Boxes", false},
        {"~/Pictures/Photos Library.photoslibrary", true},
        {"~/Pictures/Photos Library.photoslibrary/originals/x.jpg", true},
        {"/Volumes/Disk/Band.musiclibrary/x", true},
        {"~/Movies/.imovielibrary", true},
        {"~/Movies/fcpbundle", false},
        {"~/Desktop/screenshot.png", false},
        {"/Users/bob/Library", false},  // real paths must be abbreviated first
    };
    for (const auto& c : cases) EXPECT_EQ(list.neverRemoves(c.path), c.never) << c.path;
}

TEST(Denylist, LinuxPlaces) {
    const Denylist list = Denylist::builtInWith({});
    struct Case {
        const char* path;
        bool never;
    };
    // Several places are barred as folders only, so that rules can still clean inside them:
    // ~/.local/share/Trash is barred but its files folder is free, and /var/lib/apt is barred but
    // its lists folder is free. Turning such an entry into a tree would block those rules. In the
    // other direction, /boot, /etc and ~/.ssh must cover whatever lies below them.
    const std::vector<Case> cases{
        // the places themselves, and what is inside the system trees
        {"/bin", true},
        {"/boot", true},
        {"/boot/vmlinuz-6.1.0-13-amd64", true},
        {"/dev", true},
        {"/dev/shm/x", true},
        {"/etc", true},
        {"/etc/fstab", true},
        {"/home", true},
        {"/lib", true},
        {"/lib64/ld-linux-x86-64.so.2", true},
        {"/lib32", true},
        {"/libx32/x", true},
        {"/opt", true},
        {"/proc", true},
        {"/proc/1/mem", true},
        {"/root", true},
        {"/run", true},
        {"/run/user/1000/bus", true},
        {"/sbin", true},
        {"/srv", true},
        {"/sys", true},
        {"/sys/class/power_supply", true},
        {"/usr", true},
        {"/var", true},
        {"/var/lib", true},
        {"/var/lib/dpkg", true},
        {"/var/lib/dpkg/status", true},
        {"/var/lib/rpm/Packages", true},
        {"/var/lib/apt", true},
        {"/media", true},
        {"/mnt", true},
        {"~", true},
        {"~/.config", true},
        {"~/.local", true},
        {"~/.local/share", true},
        {"~/.ssh", true},
        {"~/.ssh/id_ed25519", true},
        {"~/.gnupg/pubring.kbx", true},
        {"~/.pki/nssdb", true},
        {"~/.local/share/keyrings", true},
        {"~/.local/share/keyrings/login.keyring", true},
        {"~/.local/share/Trash", true},
        {"~/Desktop", true},
        {"~/Documents", true},
        {"~/Downloads", true},
        {"~/Music", true},
        {"~/Pictures", true},
        {"~/Public", true},
        {"~/Templates", true},
        {"~/Videos", true},
        // items inside that a catalog rule may still remove
        {"~/.cache", false},
        {"~/.cache/pip", false},
        {"~/.cache/huggingface", false},
        {"~/.npm", false},
        {"~/.gradle/caches", false},
        {"~/.cargo/registry", false},
        {"~/.ollama/models", false},
        {"~/.android/avd", false},
        {"~/.config/Code/Cache", false},
        {"~/.local/share/Trash/files", false},
        {"~/.local/share/Trash/files/old.iso", false},
        {"~/.local/share/flatpak/runtime/org.kde.Platform", false},
        {"~/Downloads/installer.deb", false},
        {"~/Videos/old.mkv", false},
        {"/var/cache/apt/archives", false},
        {"/var/cache/apt/archives/curl_8.5.0-2_amd64.deb", false},
        {"/var/lib/apt/lists", false},
        {"/var/lib/docker", false},
        {"/var/lib/systemd/coredump/core.example.1000.zst", false},
        {"/var/log/journal/0a1b2c/system@0006-abc.journal", false},
        {"/var/crash/_usr_bin_example.1000.crash", false},
        {"/opt/example", false},
        {"/libre", true},  // a "/lib*" name at the top
        {"/srv/www/old", false},
    };
    for (const auto& c : cases) EXPECT_EQ(list.neverRemoves(c.path), c.never) << c.path;
}

TEST(Denylist, UserDirectoriesFile) {
    // Three lines give a folder: the first, the second without its trailing slash, and the music
    // line in spite of its leading spaces and carriage return. The rest are dropped: two name the
    // home folder itself, one has no quotes, one is relative, one climbs out with "..", and
    // OTHER_DIR is not an XDG_ key. The last line repeats the first, so it adds nothing, and it
    // also ends the text without a newline.
    const std::string text =
        "# This file is written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/Downloads/\"\n"
        "  XDG_MUSIC_DIR=\"/data/music\"\r\n"
        "XDG_TEMPLATES_DIR=\"$HOME/\"\n"
        "XDG_PUBLICSHARE_DIR=\"$HOME\"\n"
        "XDG_VIDEOS_DIR=$HOME/unquoted\n"
        "XDG_PICTURES_DIR=\"relative/Pictures\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/../other\"\n"
        "OTHER_DIR=\"$HOME/Other\"\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"";
    EXPECT_EQ(parseUserDirectories(text), (std::vector<std::string>{"~/Schreibtisch", "~/Downloads", "/data/music"}));
    EXPECT_EQ(parseUserDirectories(""), std::vector<std::string>{});

    const Denylist list = Denylist::builtInWith(parseUserDirectories(text));
    EXPECT_TRUE(list.neverRemoves("~/Schreibtisch"));
    EXPECT_FALSE(list.neverRemoves("~/Schreibtisch/old.png"));
    EXPECT_TRUE(list.neverRemoves("/data/music"));
    EXPECT_TRUE(list.neverRemoves("/data"));  // holds a protected folder
    EXPECT_FALSE(list.neverRemoves("~/Other"));
}

TEST(Denylist, UserFolders) {
    const Denylist& list = Denylist::builtIn();
    EXPECT_TRUE(list.isInUserFolder("~/Desktop/screenshot.png"));
    EXPECT_TRUE(list.isInUserFolder("~/Documents/a/b"));
    EXPECT_FALSE(list.isInUserFolder("~/Desktop"));
    EXPECT_TRUE(list.neverRemoves("~/Desktop"));
    EXPECT_FALSE(list.isInUserFolder("~/DesktopOld/x"));
    EXPECT_FALSE(list.neverRemoves("~/DesktopOld/x"));
}

TEST(Denylist, CanonicallyEquivalentSpellings) {
    // The four lists are folders, trees, package extensions and user folders, in that order. The
    // entries hold é as one character (C3 A9), the queries as e plus a combining accent (65 CC
    // 81), so comparing bytes would miss all three.
    Denylist list({"~/Caf\xC3\xA9"}, {"~/R\xC3\xA9sum\xC3\xA9s"}, {}, {"~/Caf\xC3\xA9"});
    EXPECT_TRUE(list.neverRemoves("~/Cafe\xCC\x81"));
    EXPECT_TRUE(list.neverRemoves("~/Re\xCC\x81sume\xCC\x81s/x"));
    EXPECT_TRUE(list.isInUserFolder("~/Cafe\xCC\x81/x"));
}

TEST(Denylist, StarEntryWithADeeperParent) {
    // The star stands for the rest of one name in the folder ~/Library. SyncThing starts with Sync
    // and is barred with its contents, but Other/Sync lies one level too deep.
    Denylist list({}, {"~/Library/Sync*"}, {}, {});
    EXPECT_TRUE(list.neverRemoves("~/Library"));  // the parent itself
    EXPECT_TRUE(list.neverRemoves("~"));          // contains the parent
    EXPECT_TRUE(list.neverRemoves("~/Library/SyncThing/a"));
    EXPECT_FALSE(list.neverRemoves("~/Library/Other/Sync"));
}

TEST(Denylist, BuiltInIsSharedAcrossThreads) {
    const Denylist* seen[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the slots are read after the joins, so the test
    // itself has no data race. Equal addresses mean that concurrent first calls still get one
    // shared object.
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &Denylist::builtIn(); });
    for (auto& thread : threads) thread.join();
    for (auto* slot : seen) EXPECT_EQ(slot, seen[0]);
}

// The mount points of other volumes are never removed, nor a folder holding one; what lies inside
// a volume still may be.
TEST(Denylist, MountPointsOfOtherVolumes) {
    const PathContext context("/", "/home/ada");
    // The root, the relative path, the empty string and the repeated mount are dropped. What
    // remains keeps its input order, and the mount below the home folder becomes ~/mnt/nas, the
    // form neverRemoves compares against.
    const auto points = mountPointFolders({"/", "/media/ada/USB Disk", "/home/ada/mnt/nas", "/home/ada/mnt/nas",
                                           "/var/lib/docker/overlay2/x/merged", "relative", ""},
                                          context);
    EXPECT_EQ(points,
              (std::vector<std::string>{"/media/ada/USB Disk", "~/mnt/nas", "/var/lib/docker/overlay2/x/merged"}));
    const Denylist list = Denylist::builtInWith({}, points);
    const struct {
        const char* path;
        bool never;
    } cases[] = {
        {"/media/ada/USB Disk", true},
        {"/media/ada", true},
        {"/media/ada/USB Disk/DCIM", false},
        {"~/mnt/nas", true},
        {"~/mnt", true},
        {"~/mnt/nas/old.iso", false},
        {"~/mnt/other", false},
        {"/var/lib/docker/overlay2/x", true},
        {"/var/lib/docker/overlay2/y", false},
    };
    // A mount point acts as a folder entry: overlay2/x is barred because it holds the mount
    // x/merged, while its neighbour overlay2/y holds none and stays free.
    for (const auto& c : cases) EXPECT_EQ(list.neverRemoves(c.path), c.never) << c.path;
    EXPECT_FALSE(Denylist::builtInWith({}).neverRemoves("~/mnt/nas"));
    // This machine's own: /proc is a mount point of its own volume.
    EXPECT_TRUE(Denylist::builtIn().folders().contains("/proc"));
}

}  // namespace
}  // namespace rules
