#pragma once
// The home folder and root against which catalog-form paths are read: "~" stands for the home
// folder, any other path is relative to the root ("/" on the live system).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace rules {

class PathContext {
public:
    /// Both paths are stored without trailing "/" (a lone "/" stays).
    PathContext(std::string_view root, std::string_view home);

    /// Root "/" and the running user's home folder.
    static PathContext current();

    const std::string& root() const noexcept { return root_; }
    const std::string& home() const noexcept { return home_; }

    /// Catalog form to a real path (the input is taken as it stands).
    std::string expand(std::string_view path) const;
    /// A real path to catalog form (the input loses its trailing "/" first), followed by `suffix`,
    /// made in one piece.
    std::string abbreviate(std::string_view path, std::string_view suffix = {}) const;

    /// Removes trailing "/" while the path is longer than one character.
    static std::string normalized(std::string_view path);

    friend bool operator==(const PathContext& a, const PathContext& b);

private:
    std::string root_;
    std::string home_;
};

/// Whether a path begins with a prefix, comparing as Unicode text (canonically equivalent spellings
/// equal). `rest` receives the remainder of the path after the prefix when it does.
bool unicodeHasPrefix(std::string_view path, std::string_view prefix, std::string* rest = nullptr);

/// Whether two texts are canonically equivalent; plain byte equality for ASCII.
bool unicodeEqual(std::string_view a, std::string_view b);

/// The NFC form of a text; ASCII comes back unchanged without a trip through the normaliser.
std::string unicodeKey(std::string_view text);

}  // namespace rules

template <>
struct std::hash<rules::PathContext> {
    std::size_t operator()(const rules::PathContext& context) const noexcept;
};
