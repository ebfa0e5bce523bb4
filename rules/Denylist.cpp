#include "rules/Denylist.h"

#include "rules/PathContext.h"
#include "support/Paths.h"
#include "support/Unicode.h"

namespace RulesKit {

namespace {

std::string folderPrefix(std::string_view path) { return path == "/" ? std::string("/") : std::string(path) + "/"; }

}  // namespace

Denylist::Denylist(std::unordered_set<std::string> folders, std::vector<std::string> protectedTrees,
                   std::vector<std::string> protectedPackageExtensions, std::vector<std::string> userFolders)
    : protected_(std::move(protectedTrees)),
      extensions_(std::move(protectedPackageExtensions)),
      userFolders_(std::move(userFolders)) {
    for (const auto& folder : folders) folders_.insert(support::nfc(folder));
}

const Denylist& Denylist::builtIn() {
    static const Denylist list(
        {"/",
         "/Applications",
         "/Library",
         "/Library/Application Support",
         "/Library/Caches",
         "/Library/Developer",
         "/Library/Logs",
         "/Users",
         "/Volumes",
         "/opt",
         "/private",
         "/private/tmp",
         "/private/var",
         "/usr/local",
         "~",
         "~/.Trash",
         "~/Applications",
         "~/Desktop",
         "~/Documents",
         "~/Downloads",
         "~/Library",
         "~/Library/Application Support",
         "~/Library/Caches",
         "~/Library/Containers",
         "~/Library/Developer",
         "~/Library/Group Containers",
         "~/Library/Logs",
         "~/Library/Mail",
         "~/Library/Messages",
         "~/Movies",
         "~/Music",
         "~/Pictures",
         "~/Public"},
        {"/.DocumentRevisions-V100", "/.Spotlight-V100", "/.fseventsd", "/Library/Apple", "/Library/Keychains",
         "/System", "/bin", "/private/etc", "/private/var/db", "/private/var/folders", "/private/var/vm", "/sbin",
         "/usr/bin", "/usr/lib", "/usr/libexec", "/usr/sbin", "/usr/share", "/usr/standalone", "~/Box",
         "~/Box Sync", "~/Dropbox*", "~/Google Drive*", "~/Library/CloudStorage", "~/Library/Keychains",
         "~/Library/Mobile Documents", "~/My Drive*", "~/OneDrive*"},
        {"fcpbundle", "imovielibrary", "musiclibrary", "photoslibrary"}, {"~/Desktop", "~/Documents"});
    return list;
}

bool Denylist::covers(const std::string& entry, std::string_view path) const {
    if (entry.empty() || entry.back() != '*') {
        return support::equalUnicode(path, entry) || unicodeHasPrefix(path, folderPrefix(entry)) ||
               unicodeHasPrefix(entry, folderPrefix(path));
    }
    std::string parent = support::deletingLastPathComponent(entry);
    std::string last = support::lastPathComponent(entry);
    std::string namePrefix = last.substr(0, last.size() - 1);
    if (support::equalUnicode(path, parent)) return true;
    if (unicodeHasPrefix(parent, folderPrefix(path))) return true;
    std::string rest;
    if (!unicodeHasPrefix(path, parent + "/", &rest)) return false;
    std::string_view r = rest;
    while (r.starts_with('/')) r.remove_prefix(1);
    std::string_view first = r.substr(0, r.find('/'));
    if (first.empty()) return false;
    return unicodeHasPrefix(first, namePrefix);
}

bool Denylist::neverRemoves(std::string_view path) const {
    if (folders_.contains(support::nfc(path))) return true;
    for (const auto& entry : protected_) {
        if (covers(entry, path)) return true;
    }
    std::string prefix = folderPrefix(path);
    for (const auto& folder : folders_) {
        if (unicodeHasPrefix(folder, prefix)) return true;
    }
    std::string_view rest = path;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view component = rest.substr(0, slash);
        if (!component.empty()) {
            for (const auto& extension : extensions_) {
                if (component.size() > extension.size() && component.ends_with(extension) &&
                    component[component.size() - extension.size() - 1] == '.')
                    return true;
            }
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return false;
}

bool Denylist::isInUserFolder(std::string_view path) const {
    for (const auto& folder : userFolders_) {
        if (unicodeHasPrefix(path, folder + "/")) return true;
    }
    return false;
}

}  // namespace RulesKit

std::size_t std::hash<RulesKit::Denylist>::operator()(const RulesKit::Denylist& list) const noexcept {
    std::size_t seed = list.folders().size();
    for (const auto& entry : list.protectedTrees()) seed = seed * 31 + std::hash<std::string>{}(entry);
    for (const auto& entry : list.protectedPackageExtensions()) seed = seed * 31 + std::hash<std::string>{}(entry);
    for (const auto& entry : list.userFolders()) seed = seed * 31 + std::hash<std::string>{}(entry);
    return seed;
}
