#pragma once
// The texts of the two Empty Trash alerts: the confirmation (title by the Trash's item count, a
// message of paragraphs on its size, the items cleanups moved there and the items owned by the
// system or another user) and the report of items that stayed in the Trash.

#include <optional>
#include <string>

#include "app/core/ModelTypes.h"
#include "cleanup/restore/UserTrash.h"

namespace app {

struct EmptyTrashConfirmationText {
    std::string title;
    /// Paragraphs joined with a blank line; empty without a Trash summary.
    std::string message;

    /// `helperEnabled`: the program has a privileged helper and its status is enabled.
    static EmptyTrashConfirmationText make(const std::optional<TrashSummary>& summary, node_model::SizeMode mode,
                                           bool helperEnabled);
    friend bool operator==(const EmptyTrashConfirmationText&, const EmptyTrashConfirmationText&) = default;
};

struct EmptyTrashResultText {
    static std::string title();
    /// Whether the report shows: a result whose failed paths are not empty.
    static bool isShown(const std::optional<cleanup::UserTrash::EmptyResult>& result);
    static std::string message(const std::optional<cleanup::UserTrash::EmptyResult>& result);
};

}  // namespace app
