#include "app/cleanup/EmptyTrashTexts.h"

#include "app/core/CleanupWording.h"
#include "app/core/Labels.h"

namespace app {

EmptyTrashConfirmationText EmptyTrashConfirmationText::make(const std::optional<TrashSummary>& summary,
                                                            node_model::SizeMode mode, bool helperEnabled) {
    EmptyTrashConfirmationText out;
    out.title =
        "Permanently Erase " + counted(summary ? summary->summary.itemCount : 0, "Item", "Items") + " in the Trash?";
    if (!summary) return out;
    out.message = fill("They take %@. You can't undo this.", {formatBytes(summary->summary.sizes.value(mode))});
    if (summary->ownItems >= 1)
        out.message += "\n\n" + counted(summary->ownItems, "of them was", "of them were") +
                       " moved there by cleanups. After emptying, they can't be put back.";
    if (summary->administratorItems > 0) {
        const std::string items = counted(summary->administratorItems, "item", "items");
        if (helperEnabled)
            out.message += "\n\nAn administrator's name and password are needed to erase " + items +
                           " owned by the system or another user.";
        else
            out.message += "\n\nOwned by the system or another user, " + items +
                           " will stay in the Trash. Set up the helper in Settings to erase what's left, or empty "
                           "the Trash in Files.";
    }
    return out;
}

bool EmptyTrashResultText::isShown(const std::optional<cleanup::UserTrash::EmptyResult>& result) {
    return result && !result->failedPaths.empty();
}

std::string EmptyTrashResultText::message(const std::optional<cleanup::UserTrash::EmptyResult>& result) {
    const auto count = result ? static_cast<std::int64_t>(result->failedPaths.size()) : 0;
    return counted(count, "item", "items") + " couldn't be erased. They may be locked, or belong to another user.";
}

}  // namespace app
