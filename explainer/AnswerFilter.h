#pragma once
// What a model's answer is checked against before anybody sees it. The filter works sentence by
// sentence: a sentence that judges whether removing is safe, advises removing, gives a command,
// uses a barred word, or names a dotted identifier that the item's facts do not hold is dropped
// whole; nothing inside a kept sentence changes except straightened single quotes and "!" → ".".
// The compiled patterns are built once, on first use, and shared read-only by every thread.

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace explainer {

struct ItemFacts;

/// What an answer is grounded in: the identifiers of the item's facts text, and whether the item
/// lies in a personal or cloud-storage folder.
struct AnswerGrounding {
    std::set<std::string> identifiers;  ///< lower-cased
    bool isPersonalFolder = false;

    /// The identifiers of the facts' prompt text (escaped as the model sees it) and the
    /// personal-folder test of the facts' path.
    static AnswerGrounding fromFacts(const ItemFacts& facts);

    friend bool operator==(const AnswerGrounding&, const AnswerGrounding&) = default;
};

namespace AnswerFilter {

/// Sentences in which any of these matches (case-insensitive, anchors at line ends) are dropped.
extern const std::array<std::string_view, 13> advicePatterns;
/// Three or more runs of ASCII letters, digits and hyphens joined by dots.
extern const std::string_view identifierPattern;
/// Home-relative personal folders: the folder itself and everything below it.
extern const std::array<std::string_view, 12> personalFolders;
/// Home-relative prefixes of cloud-storage folders: anything that begins with one.
extern const std::array<std::string_view, 4> cloudFolderPrefixes;

/// The text with curly single quotes straightened, barred sentences dropped and "!" turned into
/// "."; the kept sentences, trimmed, joined by one blank.
std::string clean(std::string_view text);
/// clean(), then every sentence naming an identifier outside `grounded` dropped.
std::string filter(std::string_view text, const std::set<std::string>& grounded);
/// clean(), then every identifier outside `grounded` removed (in any letter case), empty
/// parentheses removed, and blanks, tabs and , ; : - – — trimmed at both ends.
std::string filterOwner(std::string_view owner, const std::set<std::string>& grounded);
/// The dotted identifiers in the text, lower-cased, in order, repeats included.
std::vector<std::string> identifiers(std::string_view text);
/// Whether an item path ("~/…" inside the home folder) lies in a personal or cloud folder.
bool isPersonalFolder(std::string_view path);

}  // namespace AnswerFilter

}  // namespace explainer

template <>
struct std::hash<explainer::AnswerGrounding> {
    size_t operator()(const explainer::AnswerGrounding& v) const noexcept;
};
