/*
 * Decides what a preview request does to the panel, and supplies the path bar and the text check
 * for previews. The controller remembers the last request's id, so that it acts once per request,
 * and the last URL, so that it can tell a repeat from a switch.
 */
#include "app/core/Preview.h"

#include "app/core/MapTools.h"
#include "support/Paths.h"
#include "support/Unicode.h"

namespace app {

PreviewController::PreviewController(const std::optional<QuickLookRequest>& current) {
    // A request that already exists at construction counts as handled and opens nothing.
    if (current) handled_ = current->id;
}

PreviewController::Step PreviewController::present(const std::optional<QuickLookRequest>& request, bool windowHasSheet,
                                                   Panel panel) {
    if (!request) return Step::none;
    if (handled_ == request->id) return Step::none;
    // Noted before the sheet test, so a request that arrives while a sheet is up is dropped, not
    // shown later.
    handled_ = request->id;
    if (windowHasSheet) return Step::none;
    if (panel.visible && panel.servedByThis) {
        if (url_ == request->url) return Step::close;
        url_ = request->url;
        return Step::switchItem;
    }
    url_ = request->url;
    return Step::open;
}

std::optional<std::string> pathOfFileURL(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
    url.remove_prefix(scheme.size());
    // "file://localhost/..." names this machine too; any other host is not a local file.
    if (url.substr(0, 10) == "localhost/") url.remove_prefix(9);
    if (url.empty() || url.front() != '/') return std::nullopt;
    std::string path;
    path.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        // "%20" becomes a space; a "%" without two hex digits after it is kept as it stands.
        if (url[i] == '%' && i + 2 < url.size()) {
            const int high = support::hexDigitValue(url[i + 1]), low = support::hexDigitValue(url[i + 2]);
            if (high >= 0 && low >= 0) {
                path += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        path += url[i];
    }
    return path;
}

std::vector<PathBarComponent> pathBarComponents(std::string_view url) {
    std::vector<PathBarComponent> components;
    auto path = pathOfFileURL(url);
    if (!path) return components;
    components.push_back({"/", "file:///"});
    std::string prefix;
    std::size_t start = 1;
    while (start < path->size()) {
        std::size_t end = path->find('/', start);
        if (end == std::string::npos) end = path->size();
        // Skips the empty pieces of doubled slashes: "/a//b" gives "/", "a" and "b".
        if (end > start) {
            const std::string_view name(path->data() + start, end - start);
            prefix += '/';
            prefix += name;
            components.push_back({support::repairedUTF8(name), fileURL(prefix, true)});
        }
        start = end + 1;
    }
    // The item itself keeps the URL it was asked with (a file's has no "/" at the end).
    components.back().url = std::string(url);
    return components;
}

bool looksLikeText(std::string_view head, bool truncated) {
    if (head.empty()) return false;
    if (head.find('\0') != std::string_view::npos) return false;
    if (support::isValidUTF8(head)) return true;
    if (!truncated) return false;
    // A character cut by the end of the read: drop up to three bytes of an unfinished sequence.
    for (std::size_t cut = 1; cut <= 3 && cut < head.size(); ++cut) {
        // Steps back over continuation bytes to the lead byte. A head ending in E2 82 is cut by
        // two and the rest checked; an ASCII byte met first means the fault lies elsewhere.
        const auto lead = static_cast<unsigned char>(head[head.size() - cut]);
        if ((lead & 0xC0) == 0xC0) return support::isValidUTF8(head.substr(0, head.size() - cut));
        if ((lead & 0xC0) != 0x80) return false;
    }
    return false;
}

}  // namespace app
