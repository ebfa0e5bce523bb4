#pragma once
// The previewer's rules and the path bar's components, without widgets.
//
// One preview panel is shared by every host (the main window, the item sheet); each host has its
// own PreviewController, which decides what a new preview request does to the panel: a request is
// taken once (by its id), a host whose window has a sheet lets the sheet's host serve it, the same
// URL again while this controller shows it closes the panel, another URL switches it in place, and
// otherwise the panel opens on the URL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/ModelTypes.h"

namespace app {

class PreviewController {
public:
    /// What the host does with the panel.
    enum class Step { none, close, switchItem, open };
    /// The panel as this controller sees it.
    struct Panel {
        bool visible = false;
        bool servedByThis = false;
    };

    /// A controller made while a request is set takes that request as handled (a new host does not
    /// open the panel for an old request).
    explicit PreviewController(const std::optional<QuickLookRequest>& current = std::nullopt);

    /// Takes a request: none, one taken before, or one arriving while the host's window has a sheet
    /// does nothing (the last still counts as taken); the same URL while this controller shows it
    /// closes; another URL then switches; else opens. `url()` is the URL to show afterwards.
    Step present(const std::optional<QuickLookRequest>& request, bool windowHasSheet, Panel panel);

    const std::optional<std::string>& url() const { return url_; }
    const std::optional<std::string>& handled() const { return handled_; }

private:
    std::optional<std::string> url_;
    std::optional<std::string> handled_;
};

/// The bytes of the path of a "file://" URL (percent escapes decoded), or none for another URL.
std::optional<std::string> pathOfFileURL(std::string_view url);

/// One clickable component of the path bar.
struct PathBarComponent {
    std::string title;  ///< the component's name repaired to valid UTF-8 ("/" for the root)
    std::string url;    ///< its exact file URL (percent-encoded bytes); a folder's ends in "/"
    friend bool operator==(const PathBarComponent&, const PathBarComponent&) = default;
};
/// The components of a file URL, the root first: every folder on the way with its folder URL, and
/// last the item itself with the URL as given. Empty for a URL that is not a file URL.
std::vector<PathBarComponent> pathBarComponents(std::string_view fileURL);

/// What the previewer shows of a file.
enum class PreviewKind { image, text, facts };
/// The most bytes of a text file shown (and read).
inline constexpr std::size_t previewTextLimit = 64 * 1024;
/// The largest image file read for a preview; a larger one shows the facts only.
inline constexpr std::uint64_t previewImageLimit = 256ull * 1024 * 1024;
/// Whether the first bytes of a file read as text: not empty, no NUL byte, valid UTF-8 (a sequence
/// cut by the end of what was read counts when the file is longer).
bool looksLikeText(std::string_view head, bool truncated);

}  // namespace app
