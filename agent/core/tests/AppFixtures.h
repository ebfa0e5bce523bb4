/*
 * Writes the smallest file trees that can stand for an installed application. The makers for a
 * bundle, an AppImage and a Flatpak deployment put their files on disk through one shared writer
 * and return the path of what they made, so a test can go on to use or compare it. They keep no
 * state, and the caller owns the folder and its removal.
 */
#pragma once
// Applications in a fixture tree: a bundle with its Info.plist (written through libplist), an
// AppImage and a Flatpak deployment.

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/plist/PropertyList.h"

namespace agent::testing {

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
    // An output stream does not create folders, so the parents come first. The stream is a
    // temporary: its content is flushed and the file closed when the statement ends, so a caller
    // can read it at once.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << content;
}

/// "<folder>/<name>.app" with identifier, name and version.
inline std::string makeBundle(const std::string& folder, const std::string& name, const std::string& bundleID,
                              const std::string& version = "1.0") {
    const std::string bundle = folder + "/" + name + ".app";
    platform::PlistDictionary info;
    info["CFBundleIdentifier"] = platform::PlistValue{bundleID};
    info["CFBundleName"] = platform::PlistValue{name};
    info["CFBundleShortVersionString"] = platform::PlistValue{version};
    info["CFBundleExecutable"] = platform::PlistValue{name};
    writeFile(bundle + "/Contents/Info.plist", platform::xmlPropertyList(platform::PlistValue{info}));
    writeFile(bundle + "/Contents/MacOS/" + name, "#!/bin/sh\n");
    return bundle;
}

inline std::string makeAppImage(const std::string& folder, const std::string& fileName) {
    writeFile(folder + "/" + fileName, "AI\x02");
    return folder + "/" + fileName;
}

/// "<installation>/<id>" with the files a deployment holds.
inline std::string makeFlatpak(const std::string& installation, const std::string& id, const std::string& name) {
    // The returned path is the application's own folder, above "current/active" where the files
    // go.
    const std::string deploy = installation + "/" + id;
    writeFile(deploy + "/current/active/metadata", "[Application]\nname=" + id + "\n");
    writeFile(deploy + "/current/active/export/share/applications/" + id + ".desktop",
              "[Desktop Entry]\nType=Application\nName=" + name + "\nIcon=" + id + "\n");
    writeFile(deploy + "/current/active/files/bin/app", "x");
    return deploy;
}

}  // namespace agent::testing
