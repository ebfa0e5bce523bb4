// The one desktop-entry reader on arbitrary text: the entry's keys are views into the text it was
// given, the whole-file reader reads the entry's group as the key reader does, every value it
// hands out is UTF-8 without NUL, and undoing escapes never makes a value longer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/desktop-entry/DesktopEntryText.h"
#include "support/Unicode.h"

namespace {

// A view the reader hands out: empty, or inside the text read.
void checkInside(std::string_view view, std::string_view text) {
    if (view.empty()) return;
    const auto* begin = text.data();
    if (view.data() < begin || view.data() + view.size() > begin + text.size()) std::abort();
    if (platform::desktopEntryString(view).size() > view.size()) std::abort();
}

// The whole-file reader's value of a key of the entry's group: what the key reader found.
void checkSame(const platform::DesktopEntryFile& file, const char* key, std::string_view found) {
    const auto value = file.value("Desktop Entry", key);
    if (value.value_or(std::string()) != found) std::abort();
    if (value && (value->find('\0') != std::string::npos || !support::isValidUTF8(*value))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = pardle_fuzz::asText(data, size);
    static const std::vector<std::string> languages{"de_CH", "de"};
    const auto keys = platform::readDesktopEntryKeys(text, languages);
    for (std::string_view view : {keys.name, keys.localizedName, keys.icon, keys.exec, keys.flatpak})
        checkInside(view, text);
    if (keys.language > languages.size()) std::abort();
    if (!keys.localizedName.empty() && keys.language == languages.size()) std::abort();

    const auto file = platform::DesktopEntryFile::read(text);
    checkSame(file, "Name", keys.name);
    checkSame(file, "Icon", keys.icon);
    checkSame(file, "Exec", keys.exec);
    checkSame(file, "X-Flatpak", keys.flatpak);
    for (const char* key : {"Name", "Exec", "Icon", "Type", "ExecStart"}) {
        for (const char* group : {"Desktop Entry", "Service", "Unit"}) {
            const auto raw = file.value(group, key);
            const auto string = file.string(group, key);
            if (raw.has_value() != string.has_value()) std::abort();
            if (raw && string->size() > raw->size()) std::abort();
        }
    }
    return 0;
}
