/*
 * Builds the alerts' texts from counts and sizes, without touching the model or any widget. Each
 * sentence is a translatable pattern whose plural form is picked by the number passed in.
 * Paragraphs are added only when their count is above zero, so the message grows with what there
 * is to warn about.
 */
#include "app/cleanup/EmptyTrashTexts.h"

#include "app/core/Labels.h"
#include "support/Translation.h"

namespace app {

using support::trFormat;
using support::trText;

// With 3 items, 1 of them moved by cleanups, 2 owned by others and the helper enabled, the title
// asks about "3 Items" and the message has three paragraphs: the size, "1 of them was moved there
// by cleanups", and the need for a password to erase "2 items".
EmptyTrashConfirmationText EmptyTrashConfirmationText::make(const std::optional<TrashSummary>& summary,
                                                            node_model::SizeMode mode, bool helperEnabled) {
    EmptyTrashConfirmationText out;
    out.title = trFormat("Cleanup", "Permanently Erase {0, plural, one {# Item} other {# Items}} in the Trash?")(
        summary ? summary->summary.itemCount : 0);
    // Without a summary there is nothing to describe: the title counts 0 items and the message
    // stays empty.
    if (!summary) return out;
    // Paragraphs, each a sentence of its own, joined with a blank line.
    out.message =
        trFormat("Cleanup", "They take {0}. You can't undo this.")(formatBytes(summary->summary.sizes.value(mode)));
    if (summary->ownItems >= 1)
        out.message += "\n\n" + trFormat("Cleanup",
                                         "{0, plural, one {# of them was} other {# of them were}} moved there by "
                                         "cleanups. After emptying, they can't be put back.")(summary->ownItems);
    if (summary->administratorItems > 0) {
        // The same items get opposite forecasts: with the helper they can be erased after a
        // password, without it they stay.
        if (helperEnabled)
            out.message += "\n\n" + trFormat("Cleanup",
                                             "An administrator's name and password are needed to erase {0, plural, "
                                             "one {# item} other {# items}} owned by the system or another user.")(
                                        summary->administratorItems);
        else
            out.message +=
                "\n\n" + trFormat("Cleanup",
                                  "Owned by the system or another user, {0, plural, one {# item} other "
                                  "{# items}} will stay in the Trash. Set up the helper in Settings to "
                                  "erase what's left, or empty the Trash in Files.")(summary->administratorItems);
    }
    return out;
}

std::string EmptyTrashResultText::title() {
    return trText("Cleanup", "Some Items Stayed in the Trash");
}

// No result and a result with no failed paths both give false, so an emptying that left nothing
// behind shows no report.
bool EmptyTrashResultText::isShown(const std::optional<cleanup::UserTrash::EmptyResult>& result) {
    return result && !result->failedPaths.empty();
}

// A missing result counts as 0 items rather than failing, though isShown() is false in that case.
// Two failed paths give "2 items couldn't be erased."
std::string EmptyTrashResultText::message(const std::optional<cleanup::UserTrash::EmptyResult>& result) {
    const auto count = result ? static_cast<std::int64_t>(result->failedPaths.size()) : 0;
    return trFormat("Cleanup",
                    "{0, plural, one {# item} other {# items}} couldn't be erased. They may be locked, or belong to "
                    "another user.")(count);
}

}  // namespace app
