#pragma once
// What the uninstall review sheet shows, decided without widgets: the header's title and facts by
// phase and subject, the application's check row and its open-application row, each leftover's
// check row (its note, size and accessible label) by section, the helper section, the bar by
// phase, the running view's progress and the result's title, lines and lists.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/applications/ApplicationsPresenter.h"
#include "app/applications/UninstallReview.h"
#include "app/cleanup/CleanupResultPresenter.h"
#include "app/core/ModelTypes.h"
#include "rules/PathContext.h"
#include "support/Translation.h"

namespace app {

/// What the sheet reads of the model besides the review.
struct UninstallSheetContext {
    node_model::SizeMode mode = node_model::SizeMode::allocated;
    /// The helper exists (a privileged helper is present) and its state.
    bool hasHelper = false;
    HelperState helper;
    /// The reviewed application runs; a force quit is offered.
    bool isOpen = false;
    bool canForceQuit = false;
    bool isPuttingBack = false;
    /// The program's own name, for the helper section.
    std::string appName = support::applicationDisplayName();
    /// The home reads "~" (none shows paths unchanged).
    const rules::PathContext* context = nullptr;

    bool helperUsable() const { return hasHelper && helper.status == helper_client::HelperDaemon::Status::enabled; }
};

/// A row with a checkbox: the checkbox's accessible name, its state, whether it can change, the
/// title, the path line, the detail line and the value at the trailing edge.
struct CheckRowText {
    std::string id;  ///< the path the checkbox chooses
    std::string label;
    bool isOn = false;
    bool enabled = true;
    std::string title;
    std::string path;
    std::string detail;
    SizeTextPresentation value;
    /// The value's tooltip ("Not measured" of a closed container).
    std::string valueTooltip;
    friend bool operator==(const CheckRowText&, const CheckRowText&) = default;
};

struct OpenAppRowText {
    std::string title;
    std::string subtitle;
    bool showsForceQuit = false;
    std::string quitTitle;
    bool quitEnabled = true;
    friend bool operator==(const OpenAppRowText&, const OpenAppRowText&) = default;
};

struct HelperSectionText {
    std::string text;
    /// "Set Up Helper…", none while the helper waits for approval (its settings have no target here).
    std::optional<std::string> buttonTitle;
    bool buttonEnabled = true;
    std::optional<std::string> setupError;
    friend bool operator==(const HelperSectionText&, const HelperSectionText&) = default;
};

struct LeftoverSectionText {
    UninstallReview::Section section = UninstallReview::Section::caches;
    std::string title;
    std::string note;
    /// The section's leftovers as indexes into the review's, in the order they are listed.
    std::vector<std::size_t> members;
    /// Their rows (left empty by `outline`).
    std::vector<CheckRowText> rows;
    friend bool operator==(const LeftoverSectionText&, const LeftoverSectionText&) = default;
};

struct UninstallHeaderText {
    std::string title;
    /// The application's path for its icon; none for a removed application ("app.dashed").
    std::optional<std::string> iconPath;
    /// The fact lines (ready only), each with its symbol (empty for none).
    struct Fact {
        std::string symbol;
        std::string text;
        bool secondary = false;
        friend bool operator==(const Fact&, const Fact&) = default;
    };
    std::vector<Fact> facts;
    friend bool operator==(const UninstallHeaderText&, const UninstallHeaderText&) = default;
};

struct UninstallListText {
    std::optional<CheckRowText> app;
    std::optional<OpenAppRowText> openApp;
    std::vector<LeftoverSectionText> sections;
    std::optional<HelperSectionText> helper;
    std::optional<std::string> nothingElse;
    friend bool operator==(const UninstallListText&, const UninstallListText&) = default;
};

struct UninstallBarState {
    enum class Status { none, authorizing, error, quit };
    Status status = Status::none;
    std::string statusText;
    bool showsCancel = false;
    bool showsMove = false;
    bool moveEnabled = false;
    /// "Uninstall" when the app goes by its tool's command (a Flatpak), else "Move to Trash".
    std::string moveTitle;
    bool showsStop = false;
    bool showsPutBack = false;
    /// "Put Back", "Putting Back…" while it runs.
    std::string putBackTitle;
    bool putBackEnabled = true;
    bool showsDone = false;
    friend bool operator==(const UninstallBarState&, const UninstallBarState&) = default;
};

struct UninstallResultText {
    std::string title;
    std::optional<std::string> trashLine;
    std::optional<std::string> keptLine;
    std::optional<std::string> journalLine;
    std::optional<std::string> flatpakNote;
    std::optional<PutBackSectionText> putBack;
    struct Moved {
        std::string title;
        std::string path;
        std::string value;
        friend bool operator==(const Moved&, const Moved&) = default;
    };
    std::vector<Moved> moved;
    std::vector<CommandResultText> commands;
    std::vector<SkippedGroupText> leftAlone;
    friend bool operator==(const UninstallResultText&, const UninstallResultText&) = default;
};

struct UninstallSheetPresenter {
    static UninstallHeaderText header(const UninstallReview& review, const UninstallSheetContext& context);
    static UninstallListText list(const UninstallReview& review, const UninstallSheetContext& context,
                                  support::Date now);
    /// The list without its rows' texts (sections list their members only, and there is no app row):
    /// what decides the list's shape, cheap to take again after every change of a review.
    static UninstallListText outline(const UninstallReview& review, const UninstallSheetContext& context);
    /// Whether a run would move anything at all (the bundle or a leftover).
    static bool movesAnything(const UninstallReview& review, const UninstallSheetContext& context);
    static CheckRowText appRow(const UninstallReview& review, const UninstallSheetContext& context);
    static CheckRowText leftoverRow(const UninstallReview& review, const uninstaller::Leftover& leftover,
                                    const UninstallSheetContext& context);
    static OpenAppRowText openAppRow(const UninstallReview& review, const UninstallSheetContext& context);
    /// The count of chosen items the helper section speaks of; 0 hides it.
    static std::size_t helperCount(const UninstallReview& review, const UninstallSheetContext& context);
    static HelperSectionText helperSection(std::size_t count, const UninstallSheetContext& context);
    static UninstallBarState bar(const UninstallReview& review, const UninstallSheetContext& context);
    static RunningPresentation running(const std::string& name, const std::optional<cleanup::CleanupProgress>& progress,
                                       const rules::PathContext* context);
    static UninstallResultText result(const UninstallReview& review, const cleanup::CleanupReport& report);
    /// For a Flatpak app that is checked, that Flatpak removes it by its command (named when the
    /// context places the app in the user's or the system's installation), which can't be put back.
    static std::optional<std::string> flatpakNote(const UninstallReview& review, const UninstallSheetContext& context);
    /// Whether the app itself is checked and goes by its tool's command rather than to the Trash.
    static bool removesAppByTool(const UninstallReview& review);
};

}  // namespace app
