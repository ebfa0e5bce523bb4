/*
 * Reads Flatpak deploys and AppImage files into the AppIdentity form used for bundles, and
 * autostart entries and systemd services into the LaunchdJob form. A Flatpak is described by its
 * metadata, desktop entry and metainfo files, an AppImage by its file name alone. The readers fill
 * in the path and identifier that formOf later inspects to tell the forms apart, and measuredPath
 * and LaunchdJob::belongsTo build on that answer. Background entries yield a program and, for
 * Flatpaks, an associated identifier, which are the values belongsTo compares. A reader that can't
 * establish an identity or a command returns nothing rather than a partial result.
 */
#include "app-evidence/LinuxApps.h"

#include <algorithm>
#include <array>

#include "app-evidence/DesktopEntry.h"
#include "app-evidence/IdentifierMatch.h"
#include "app-evidence/LaunchdJob.h"
#include "app-evidence/PropertyList.h"
#include "platform/fsops/FileOps.h"
#include "support/Paths.h"
#include "support/Unicode.h"

namespace app_evidence {
namespace {

constexpr std::string_view appImageSuffix = ".AppImage";
constexpr std::size_t metainfoReadLimit = 4 * 1024 * 1024;

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Flatpak keeps the deployed version behind the links "current" and "active", so paths built from
// here follow an update without naming architecture, branch or commit.
std::string active(const std::string& deployPath) {
    return deployPath + "/current/active";
}

// Resolves the five predefined XML entities and numeric character references of ASCII.
std::string unescapedXML(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> entities{
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [entity, character] : entities) {
                if (text.substr(i, entity.size()) == entity) {
                    out.push_back(character);
                    // Scanning resumes after the entity, so its result is not read again:
                    // "&amp;lt;" becomes "&lt;", not "<".
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out.push_back(text[i++]);
    }
    return out;
}

std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
    std::size_t at = 0;
    while ((at = tag.find(name, at)) != std::string_view::npos) {
        // The name must follow white space; otherwise "version" would be found at the end of
        // another attribute such as "appversion". A hit that fails this test or has no "=" after
        // it is skipped and the search goes on.
        const bool boundary = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n');
        std::size_t i = at + name.size();
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t')) ++i;
        if (boundary && i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t')) ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                const char quote = tag[i];
                const auto close = tag.find(quote, i + 1);
                if (close == std::string_view::npos) return std::nullopt;
                return unescapedXML(tag.substr(i + 1, close - i - 1));
            }
            return std::nullopt;
        }
        at += name.size();
    }
    return std::nullopt;
}

// The identifier and the version an AppImage's file name carries.
std::pair<std::string, std::optional<std::string>> appImageNameParts(std::string_view base) {
    static constexpr std::array<std::string_view, 8> architectures{"-x86_64",  "_x86_64", ".x86_64", "-amd64",
                                                                   "-aarch64", "-arm64",  "-armhf",  "-i386"};
    // At most one architecture ending is cut, and not when it makes up the whole name, so the base
    // is never emptied.
    for (auto architecture : architectures) {
        if (base.size() > architecture.size() && base.ends_with(architecture)) {
            base.remove_suffix(architecture.size());
            break;
        }
    }
    // Cuts at the first separator followed by a digit: "Foo_Bar-2.0" passes over "_" because "B"
    // follows, and gives "Foo_Bar" and "2.0". Starting at 1 keeps the name from being empty.
    for (std::size_t i = 1; i + 1 < base.size(); ++i) {
        if ((base[i] == '-' || base[i] == '_' || base[i] == ' ') && isDigit(base[i + 1]))
            return {std::string(base.substr(0, i)), std::string(base.substr(i + 1))};
    }
    return {std::string(base), std::nullopt};
}

/// The name a reverse-DNS identifier gives: its last part, with a first capital when it is written
/// all in lower case ("org.kde.kdenlive" is "Kdenlive", "org.example.Viewer" stays "Viewer").
std::string nameOfIdentifier(const std::string& identifier) {
    std::string name = identifier.substr(identifier.rfind('.') + 1);
    const bool lower = std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (lower && !name.empty() && name.front() >= 'a' && name.front() <= 'z')
        name.front() = static_cast<char>(name.front() - 'a' + 'A');
    return name;
}

}  // namespace

// Judges by the path and identifier without looking at the disk. A Flatpak needs a path ending in
// "flatpak/app/" and its own identifier, as in "/var/lib/flatpak/app/org.example.App"; whatever
// fits neither test is a bundle.
AppForm formOf(const AppIdentity& identity) {
    const std::string last = support::lastPathComponent(identity.path);
    if (isAppImageName(last)) return AppForm::appImage;
    const std::string parent = support::deletingLastPathComponent(identity.path);
    if (support::lastPathComponent(parent) == "app" &&
        support::lastPathComponent(support::deletingLastPathComponent(parent)) == "flatpak" &&
        last == identity.bundleID)
        return AppForm::flatpak;
    return AppForm::bundle;
}

bool isAppImageName(std::string_view fileName) {
    // A file named just ".AppImage" is refused, so readAppImage has at least one character left
    // once the suffix is cut.
    if (fileName.size() <= appImageSuffix.size()) return false;
    const std::string_view tail = fileName.substr(fileName.size() - appImageSuffix.size());
    return support::lowercased(tail) == ".appimage";
}

// Needs three or more non-empty parts, none starting with a digit: "org.example.App" passes, while
// "org.example" and "org.7zip.App" fail. As "/" is not allowed, an accepted identifier stays a
// single name when put into a path.
bool isValidFlatpakID(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    std::size_t parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = id.find('.', start);
        const std::string_view part =
            id.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty() || isDigit(part.front())) return false;
        for (char c : part)
            if (!isLetter(c) && !isDigit(c) && c != '_' && c != '-') return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts >= 3 && id.front() != '-';
}

bool isFlatpakDeploy(const std::string& path) {
    return isValidFlatpakID(support::lastPathComponent(path)) && itemExists(active(path) + "/metadata");
}

std::optional<AppIdentity> readFlatpak(const std::string& deployPath, const IdentitySources& sources) {
    const auto info = platform::statusAtPath(deployPath);
    if (!info || info->type != platform::ItemStatus::Type::directory) return std::nullopt;
    const std::string id = support::lastPathComponent(deployPath);
    if (!isValidFlatpakID(id)) return std::nullopt;
    const std::string root = active(deployPath);
    auto metadata = readDesktopEntry(root + "/metadata");
    if (!metadata) return std::nullopt;
    auto declared = metadata->string("Application", "name");
    // The declared name must equal the folder name. That makes the identifier agree with the last
    // piece of the path, which formOf requires before it answers flatpak.
    if (!declared || *declared != id) return std::nullopt;

    AppIdentity identity;
    identity.path = deployPath;
    identity.bundleID = id;
    auto desktop = readDesktopEntry(root + "/export/share/applications/" + id + ".desktop");
    if (desktop) {
        if (auto name = desktop->string("Desktop Entry", "Name"); name && !name->empty()) identity.name = *name;
    }
    // Without a usable desktop name, the last part of the identifier stands in, its letter case
    // unchanged: "org.example.Viewer" gives "Viewer".
    if (identity.name.empty()) identity.name = id.substr(id.rfind('.') + 1);
    for (const char* candidate : {"/files/share/metainfo/", "/files/share/appdata/"}) {
        for (const char* suffix : {".metainfo.xml", ".appdata.xml"}) {
            // This leaves only the inner loop, but the outer round that follows stops here at
            // once, so the first version found is kept. A file that yields no version doesn't end
            // the search.
            if (identity.version) break;
            if (auto xml = readSmallFile(root + candidate + id + suffix, metainfoReadLimit))
                identity.version = metainfoVersion(*xml);
        }
    }
    if (auto command = metadata->string("Application", "command"); command && !command->empty())
        identity.executableName = *command;
    identity.isProtectedByMacOS =
        (sources.isRestricted && sources.isRestricted(deployPath)) || deployPath.starts_with("/System/");
    identity.isOwnedByAnotherUser = info->owner != sources.effectiveUser.value_or(platform::effectiveUser());
    return identity;
}

std::optional<AppIdentity> readAppImage(const std::string& path, const IdentitySources& sources) {
    const auto info = platform::statusAtPath(path);
    if (!info || info->type != platform::ItemStatus::Type::regular) return std::nullopt;
    const std::string fileName = support::lastPathComponent(path);
    if (!isAppImageName(fileName)) return std::nullopt;
    const std::string_view base = std::string_view(fileName).substr(0, fileName.size() - appImageSuffix.size());

    AppIdentity identity;
    identity.path = path;
    identity.executableName = fileName;
    // The version and the architecture come off first: "org.kde.kdenlive-24.02.1-x86_64" is the
    // application "org.kde.kdenlive" at version "24.02.1".
    auto [name, version] = appImageNameParts(base);
    // The name without its version is tried first, so that the version doesn't end up in the
    // identifier, where it would change with each release.
    if (auto reverseDNS = IdentifierMatch::bundleIDInName(name)) {
        identity.bundleID = *reverseDNS;
        identity.name = nameOfIdentifier(*reverseDNS);
        identity.version = std::move(version);
    } else if (auto whole = IdentifierMatch::bundleIDInName(base)) {
        identity.bundleID = *whole;
        identity.name = nameOfIdentifier(*whole);
    } else {
        std::string slug;
        // Builds an identifier from a plain name: each run of other characters becomes one "-",
        // and none is left at either end, so "My App!!" gives "my-app". Dots are replaced too, so
        // the result after "appimage." is a single part, and developerPrefix finds no developer in
        // it.
        for (char c : support::lowercased(name)) {
            const bool kept = isLetter(c) || isDigit(c) || c == '-' || c == '_';
            if (kept)
                slug.push_back(c);
            else if (!slug.empty() && slug.back() != '-')
                slug.push_back('-');
        }
        while (!slug.empty() && slug.back() == '-') slug.pop_back();
        // A name with no ASCII letter, digit, "-" or "_" leaves nothing to identify the app by.
        if (slug.empty()) return std::nullopt;
        identity.bundleID = "appimage." + slug;
        identity.name = name;
        identity.version = std::move(version);
    }
    identity.isProtectedByMacOS = (sources.isRestricted && sources.isRestricted(path)) || path.starts_with("/System/");
    identity.isOwnedByAnotherUser = info->owner != sources.effectiveUser.value_or(platform::effectiveUser());
    return identity;
}

std::optional<std::string> flatpakIconName(const std::string& deployPath) {
    const std::string id = support::lastPathComponent(deployPath);
    auto desktop = readDesktopEntry(active(deployPath) + "/export/share/applications/" + id + ".desktop");
    if (!desktop) return std::nullopt;
    return desktop->string("Desktop Entry", "Icon");
}

std::string measuredPath(const AppIdentity& identity) {
    if (formOf(identity) == AppForm::flatpak) return active(identity.path) + "/files";
    return identity.path;
}

std::optional<std::string> metainfoVersion(std::string_view xml) {
    const auto releases = xml.find("<releases");
    if (releases == std::string_view::npos) return std::nullopt;
    // Starts behind "<releases", whose first eight characters would otherwise match "<release" as
    // well.
    std::size_t at = releases + 9;
    for (;;) {
        at = xml.find("<release", at);
        if (at == std::string_view::npos) return std::nullopt;
        const std::size_t afterName = at + 8;
        if (afterName < xml.size() && (xml[afterName] == ' ' || xml[afterName] == '\t' || xml[afterName] == '\n' ||
                                       xml[afterName] == '>' || xml[afterName] == '/'))
            break;
        at = afterName;  // "<releases" again or another element: keep looking
    }
    const auto close = xml.find('>', at);
    if (close == std::string_view::npos) return std::nullopt;
    // The first release element in document order decides. For <releases><release version="1.2"/>
    // the answer is "1.2"; if that element has no version, later ones are not tried.
    auto version = attribute(xml.substr(at, close - at), "version");
    if (!version || version->empty()) return std::nullopt;
    return version;
}

}  // namespace app_evidence

namespace app_evidence {

// Splits at spaces and tabs outside double quotes. "/opt/My App/run" in quotes stays one word, and
// inside quotes a backslash takes the next character literally; outside them it is an ordinary
// character.
std::vector<std::string> commandWords(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quoted) {
            if (c == '\\' && i + 1 < command.size()) {
                word.push_back(command[++i]);
            } else if (c == '"') {
                quoted = false;
            } else {
                word.push_back(c);
            }
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is collected.
            word.clear();
            inWord = false;
        } else if (c == '"') {
            // Marking the word as begun here makes an empty pair of quotes count as an empty word
            // instead of vanishing.
            quoted = inWord = true;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    // Keeps the last word, which has no space after it, also when its closing quote is absent.
    if (inWord) words.push_back(std::move(word));
    return words;
}

// Describes an autostart entry or a systemd service as a launchd job: the label is the file name
// without its extension, the program is the command's real executable, and any Flatpak it starts
// becomes an associated identifier.
std::optional<LaunchdJob> readBackgroundEntry(const std::string& path) {
    const std::string fileName = support::lastPathComponent(path);
    std::string_view group, key, extension;
    if (fileName.ends_with(".desktop")) {
        group = "Desktop Entry", key = "Exec", extension = ".desktop";
    } else if (fileName.ends_with(".service")) {
        group = "Service", key = "ExecStart", extension = ".service";
    } else {
        return std::nullopt;
    }
    if (fileName.size() <= extension.size()) return std::nullopt;
    auto entry = readDesktopEntry(path);
    if (!entry) return std::nullopt;
    auto command = entry->string(group, key);
    if (!command) return std::nullopt;
    auto words = commandWords(*command);
    // A service's command may carry prefixes that change how it runs ("-", "@", ":", "+", "!").
    if (!words.empty() && extension == ".service") {
        auto& first = words.front();
        // "-@/usr/bin/foo" becomes "/usr/bin/foo". A word made only of prefixes is erased entirely
        // and is refused by the empty test below.
        first.erase(0, first.find_first_not_of("-@:+!"));
    }
    std::size_t at = 0;
    if (at < words.size() && support::lastPathComponent(words[at]) == "env") {
        ++at;
        // Steps over env's options and assignments to the program it starts. In "env -u FOO BAR=1
        // /opt/x/run" the position goes from 1 to 3 to 4, where "/opt/x/run" stands. A step of two
        // can pass the end, which the check after the loop catches.
        while (at < words.size() && (words[at].starts_with("-") || words[at].find('=') != std::string::npos)) {
            // The options that take the next word as their value.
            const bool takesValue =
                words[at] == "-u" || words[at] == "--unset" || words[at] == "-C" || words[at] == "--chdir";
            at += takesValue ? 2 : 1;
        }
    }
    if (at >= words.size() || words[at].empty()) return std::nullopt;

    LaunchdJob job;
    job.label = fileName.substr(0, fileName.size() - extension.size());
    job.program = words[at];
    // The entry's own X-Flatpak key comes before the command line, which is examined only when
    // that key is absent or not a valid identifier.
    if (auto flatpak = entry->string(group, "X-Flatpak"); flatpak && isValidFlatpakID(*flatpak)) {
        job.associatedBundleIDs.push_back(*flatpak);
    } else if (support::lastPathComponent(words[at]) == "flatpak") {
        auto run = std::find(words.begin() + static_cast<std::ptrdiff_t>(at), words.end(), "run");
        if (run != words.end())
            for (auto it = run + 1; it != words.end(); ++it)
                if (!it->starts_with("-")) {
                    if (isValidFlatpakID(*it)) job.associatedBundleIDs.push_back(*it);
                    break;
                }
    }
    return job;
}

}  // namespace app_evidence
