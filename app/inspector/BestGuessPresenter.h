#pragma once
// The inspector's "Best guess" section as plain values: whether it shows, what it says for the
// item's explanation state and the local model's availability, its button, and its footer. The
// section widget renders these values and nothing else.
//
// A section is made for one node of one document revision. Once the document is replaced, the
// node may name another item or none: the section then reads no size and shows no note on a
// change of size.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/ModelTypes.h"
#include "support/Date.h"

namespace app {

struct ScanDocument;

/// What one section is about: a node of the document revision it was made for, whether it is a
/// folder, and its path key (the catalog form of its path, as the explanations are kept).
struct BestGuessPlace {
    NodeID node;
    bool isFolder = false;
    std::string path;
    std::int64_t revision = 0;
    friend bool operator==(const BestGuessPlace&, const BestGuessPlace&) = default;
};

struct BestGuessButton {
    std::string title;
    bool enabled = true;
    std::string help;
    friend bool operator==(const BestGuessButton&, const BestGuessButton&) = default;
};

struct BestGuessView {
    enum class Content { none, intro, writing, written, failed };
    /// False: the whole section is absent.
    bool visible = false;
    Content content = Content::none;
    /// The introduction, the availability sentence or the failure sentence (secondary style).
    std::string note;
    /// Writing: the partial summary (empty: the progress row alone); written: the summary.
    std::string summary;
    /// Written: the details, empty when there are none.
    std::string details;
    /// Written: the labeled rows ("Looks like", and with an owner "Probably made by" and
    /// "Made again by its app").
    std::vector<std::pair<std::string, std::string>> rows;
    std::optional<BestGuessButton> button;
    /// Written: the footer's lines.
    std::vector<std::string> footer;
    /// Written: the footer's help, "Written <date>".
    std::string footerHelp;

    /// One line per part, for tests and logs.
    std::vector<std::string> lines() const;
    friend bool operator==(const BestGuessView&, const BestGuessView&) = default;
};

/// The section for its place, from the model's explaining state and its current document.
BestGuessView bestGuessView(const ExplainingState& explaining, const BestGuessPlace& place,
                            const ScanDocument* document);

/// The node's allocated size now: none without a document, under another revision than the
/// section's, or for a node beyond the table.
std::optional<std::uint64_t> bestGuessSizeNow(const ScanDocument* document, const BestGuessPlace& place);

/// Whether an item recorded at `recorded` bytes now of `now` has grown past 1.5 times or shrunk
/// below half; never for a recorded 0 or no current size.
bool hasChangedGreatly(std::uint64_t recorded, std::optional<std::uint64_t> now);

/// The label of an explanation's kind ("Developer files"; "Can't tell" for unknown).
std::string explanationKindLabel(explainer::Explanation::Kind kind);
/// The label of a recreation answer: "Probably", "Probably not", "Can't tell".
std::string recreationLabel(explainer::Explanation::Recreation recreation);

/// "Written " and the date in the locale's long style (without the weekday) with its short time.
std::string writtenHelp(support::Date date);

/// When a written guess is announced: on a change from not written to written, never for the
/// value the section starts with.
class BestGuessAnnouncement {
public:
    /// Takes the section's current value; true when it should announce "Best guess written".
    bool update(bool written);

private:
    std::optional<bool> written_;
};

}  // namespace app
