#pragma once
// Fixture files for the app evidence tests: property lists written through libplist (XML or
// binary) from a JSON description, application bundles, and the identities of applications.

#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app-evidence/AppIdentity.h"
#include "support/Json.h"

namespace app_evidence::fixtures {

using support::json::Json;

inline plist_t toPlist(const Json& value) {
    if (value.is_object()) {
        plist_t dict = plist_new_dict();
        for (const auto& [key, item] : value.items()) plist_dict_set_item(dict, key.c_str(), toPlist(item));
        return dict;
    }
    if (value.is_array()) {
        plist_t array = plist_new_array();
        for (const auto& item : value) plist_array_append_item(array, toPlist(item));
        return array;
    }
    if (value.is_boolean()) return plist_new_bool(value.get<bool>() ? 1 : 0);
    if (value.is_number_float()) return plist_new_real(value.get<double>());
    if (value.is_number()) return plist_new_uint(value.get<std::uint64_t>());
    return plist_new_string(value.get<std::string>().c_str());
}

inline std::string plistBytes(plist_t root, bool binary) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (binary)
        plist_to_bin(root, &bytes, &length);
    else
        plist_to_xml(root, &bytes, &length);
    std::string out(bytes, length);
    std::free(bytes);
    return out;
}

inline std::string plistBytes(const Json& value, bool binary = false) {
    plist_t root = toPlist(value);
    auto out = plistBytes(root, binary);
    plist_free(root);
    return out;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline void writePlist(const std::string& path, const Json& value, bool binary = false) {
    writeFile(path, plistBytes(value, binary));
}

/// A bundle folder with an Info.plist made of the given keys.
inline std::string makeBundle(const std::string& path, const Json& info, bool binary = false) {
    writePlist(path + "/Contents/Info.plist", info, binary);
    return path;
}

/// The identity of an application: its bundle's path, bundle identifier, name and, where given,
/// its executable's name.
inline AppIdentity app(std::string path, std::string bundleID, std::string name,
                       std::optional<std::string> executable = {}) {
    AppIdentity identity;
    identity.path = std::move(path);
    identity.bundleID = std::move(bundleID);
    identity.name = std::move(name);
    identity.executableName = std::move(executable);
    return identity;
}

}  // namespace app_evidence::fixtures
