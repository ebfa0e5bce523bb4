/*
 * Turns a ModelProperty into its text name by using the enumerator's number as an index into a
 * fixed table.
 */
#include "app/model/ObservedModel.h"

#include <array>

namespace app {

namespace {

// The order must follow the enumerators of ModelProperty, since position is the only link between
// them. Too many names fail to compile, but too few leave empty names at the end, and a swapped
// pair goes unnoticed.
constexpr std::array<std::string_view, modelPropertyCount> propertyNames{
    "activity",
    "live",
    "document",
    "meter",
    "spaceReport",
    "access",
    "changes",
    "alert",
    "section",
    "selection",
    "mapFocus",
    "mapStyle",
    "mapColoring",
    "showsList",
    "showsInspector",
    "sizeMode",
    "systemDataSelection",
    "developerSelection",
    "appleDataSelection",
    "showsOnboarding",
    "showsAccessIssues",
    "showsFolderPicker",
    "quickLookRequest",
    "itemSheet",
    "searchText",
    "searchResults",
    "isSearching",
    "externalVolumes",
    "mapTools",
    "review",
    "cleanupProgress",
    "isPuttingBack",
    "isEmptyingTrash",
    "quittingApps",
    "isSearchFocused",
    "isUpdatingScan",
    "trashSummary",
    "showsEmptyTrashConfirmation",
    "emptyTrashResult",
    "history",
    "runningApps",
    "helperState",
    "snapshotPage",
    "historyPage",
    "agent",
    "onboardingPages",
    "applicationsPage",
    "uninstallReview",
    "uninstallProgress",
    "hubPages",
    "hubLive",
    "hubSelection",
    "hubChosen",
    "explaining",
    "tables",
};

}  // namespace

// The index is not checked, so the property must be below modelPropertyCount. The returned view
// points at a literal and stays valid.
std::string_view propertyName(ModelProperty property) {
    return propertyNames[static_cast<std::size_t>(property)];
}

}  // namespace app
