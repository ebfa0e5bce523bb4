// The desktop-entry readers on arbitrary text: the key reader of the application indexes hands out
// only views into the text it was given, the key-file reader takes only UTF-8 text without NUL, and
// undoing escapes never makes a value longer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app-evidence/DesktopEntry.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = pardle_fuzz::asText(data, size);
    static const std::vector<std::string> languages{"de_CH", "de"};
    const auto keys = platform::readDesktopEntryKeys(text, languages);
    for (std::string_view view : {keys.name, keys.localizedName, keys.icon, keys.exec, keys.flatpak})
        checkInside(view, text);
    if (keys.language > languages.size()) std::abort();
    if (!keys.localizedName.empty() && keys.language == languages.size()) std::abort();

    const auto entry = app_evidence::DesktopEntry::parse(text);
    if (!entry) return 0;
    if (text.find('\0') != std::string_view::npos || !support::isValidUTF8(text)) std::abort();
    for (const char* key : {"Name", "Exec", "Icon", "Type", "ExecStart"}) {
        for (const char* group : {"Desktop Entry", "Service", "Unit"}) {
            const auto raw = entry->value(group, key);
            const auto string = entry->string(group, key);
            if (raw.has_value() != string.has_value()) std::abort();
            if (raw && string->size() > raw->size()) std::abort();
        }
    }
    return 0;
}
