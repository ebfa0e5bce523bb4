#pragma once
// What the inspector's two application cards show, decided without widgets: an installed
// application's facts (where, version, signer, last opened, why it cannot be removed), its sizes
// and its files grouped by the uninstall review's sections; a removed application's total, its note
// and its files.

#include <optional>
#include <string>
#include <vector>

#include "app/applications/ApplicationsPresenter.h"
#include "app/applications/UninstallReview.h"
#include "rules/PathContext.h"

namespace app {

struct CardLeftoverRow {
    std::string kind;
    /// The size, or "Not measured" for a closed container.
    SizeTextPresentation size;
    std::string logicalPath;
    std::string reason;
    std::string path;  ///< the real path "Show in Files" shows
    friend bool operator==(const CardLeftoverRow&, const CardLeftoverRow&) = default;
};

struct CardLeftoverSection {
    std::string title;
    std::string footer;
    std::vector<CardLeftoverRow> rows;
    friend bool operator==(const CardLeftoverSection&, const CardLeftoverSection&) = default;
};

struct AppCardText {
    std::string name;
    std::string bundleID;
    std::string iconPath;
    std::string where;
    std::optional<std::string> version;
    /// None for a Flatpak or an AppImage (no code signing here).
    std::optional<std::string> signer;
    std::string signerTooltip;
    std::optional<std::string> lastOpened;
    std::optional<std::string> blockedNote;
    SizeTextPresentation appSize;
    SizeTextPresentation files;
    std::vector<CardLeftoverSection> leftovers;
    bool uninstallEnabled = false;
    friend bool operator==(const AppCardText&, const AppCardText&) = default;
};

struct RemovedAppCardText {
    std::string name;
    std::string id;
    SizeTextPresentation total;
    std::string note;
    std::vector<CardLeftoverSection> leftovers;
    bool reviewEnabled = false;
    friend bool operator==(const RemovedAppCardText&, const RemovedAppCardText&) = default;
};

struct AppCardPresenter {
    static AppCardText appCard(const AppRow& row, node_model::SizeMode mode, bool measuring, bool canBeginUninstall,
                               const rules::PathContext* context);
    static RemovedAppCardText removedCard(const uninstaller::RemovedApp& removed, node_model::SizeMode mode,
                                          bool canBeginUninstall);
    /// The files by review section in the sections' order, each in the list's order; one "Its Files"
    /// section saying nothing was found when the list is empty.
    static std::vector<CardLeftoverSection> leftoverList(const std::vector<uninstaller::Leftover>& leftovers,
                                                         node_model::SizeMode mode);
};

}  // namespace app
