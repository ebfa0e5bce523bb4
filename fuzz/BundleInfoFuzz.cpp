// A program's bundle facts on arbitrary input: the text up to the first NUL is the program's path,
// the rest the bytes of its Info.plist. The bundle of a path is the folder three levels above a
// program in "Contents/MacOS", and the identifier read is the non-empty string the list holds.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/FuzzInput.h"
#include "platform/bundle/BundleInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = pardle_fuzz::asText(data, size);
    const std::size_t nul = text.find('\0');
    const std::filesystem::path executable(std::string(text.substr(0, nul)));
    const std::string_view infoPlist = nul == std::string_view::npos ? std::string_view{} : text.substr(nul + 1);

    const auto bundle = platform::bundlePathOfExecutable(executable);
    const auto macOS = executable.parent_path();
    const bool inBundle = macOS.filename() == "MacOS" && macOS.parent_path().filename() == "Contents";
    if (inBundle != !bundle.empty() && !(inBundle && macOS.parent_path().parent_path().empty())) std::abort();
    if (!bundle.empty() && bundle != macOS.parent_path().parent_path()) std::abort();

    const auto info = platform::BundleInfo::fromBytes(infoPlist, bundle);
    if (info.bundlePath() != bundle) std::abort();
    const auto identifier = info.identifier();
    const auto* value = info.object("CFBundleIdentifier");
    const std::string* string = value ? value->string() : nullptr;
    if (identifier.has_value() != (string != nullptr && !string->empty())) std::abort();
    if (identifier && *identifier != *string) std::abort();
    if (info.identifierOrFallback().empty()) std::abort();
    for (const char* key : {"CFBundleName", "CFBundleShortVersionString", "CFBundleVersion"}) {
        const auto* object = info.object(key);
        const auto read = info.string(key);
        if (read.has_value() != (object != nullptr && object->string() != nullptr)) std::abort();
    }
    return 0;
}
