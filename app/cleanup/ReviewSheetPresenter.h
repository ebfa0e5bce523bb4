#pragma once
// What the cleanup review sheet shows, decided without widgets: the header's title, subtitle and
// lines, the button bar with its main action and the Return rule, and the list under the header
// with its six sections (moves, tools' own commands, what waits for an open app, what needs an
// administrator, what is left alone, what was refused), its rows and the detail of each step.
// Everything is recomputed from the review, its summary and the model's state on every draw.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/cleanup/CleanupReview.h"
#include "app/core/ModelTypes.h"

namespace app {

/// A line of the header: an optional symbol before the text.
struct HeaderLine {
    std::string symbol;
    std::string text;
    bool secondary = true;
    friend bool operator==(const HeaderLine&, const HeaderLine&) = default;
};

/// A button as the bar shows it. `isDefault` is the Return key.
struct SheetButton {
    std::string title;
    bool shown = false;
    bool enabled = true;
    bool isDefault = false;
    bool destructive = false;
    std::string tooltip;
    friend bool operator==(const SheetButton&, const SheetButton&) = default;
};

/// The header and the button bar of the review sheet.
struct ReviewSheetPresentation {
    enum class MainAction { none, setUpHelper, openSettings, cleanUp, moveToTrash };
    enum class Status { none, authorizing, error };

    CleanupReview::Phase::Kind phase = CleanupReview::Phase::Kind::checking;
    std::string title;
    std::optional<std::string> subtitle;
    /// The Trash, command and administrator lines, each only under its condition.
    std::vector<HeaderLine> lines;
    std::optional<std::string> trashNote;

    Status status = Status::none;
    std::string statusText;
    MainAction mainAction = MainAction::none;
    SheetButton main;
    SheetButton cancel;
    SheetButton stop;
    SheetButton putBack;
    SheetButton done;

    /// `opensSettings`: the system has a settings page for the helper (else that button is left out).
    static ReviewSheetPresentation make(const CleanupReview& review, const ReviewSummary& summary,
                                        const HelperState& helper, bool isPuttingBack, bool opensSettings);
    friend bool operator==(const ReviewSheetPresentation&, const ReviewSheetPresentation&) = default;
};

/// Whether the helper can be set up (not registered, or waiting for approval).
bool helperCanBeSetUp(helper_client::HelperDaemon::Status status);
/// Administrator paths only: the helper can be set up, some paths need it, and nothing is ready,
/// waiting or left alone.
bool isAdministratorOnly(const ReviewSummary& summary);

/// The label of a labelled row: a title, its subtitles and the value at the trailing edge.
struct StepRowText {
    std::string title;
    /// The title is a path (monospaced, middle-truncated).
    bool titleIsPath = false;
    std::string detail;
    std::optional<std::string> note;
    std::string value;
    friend bool operator==(const StepRowText&, const StepRowText&) = default;
};

/// The move steps of one rule: one row, or a disclosure group whose rows are made when it opens.
struct RuleGroupRow {
    StepRowText label;
    bool isGroup = false;
    /// The group's steps (pointers into the review's plan), for `ruleGroupChildren`.
    std::vector<CleanupReview::StepRef> steps;
    friend bool operator==(const RuleGroupRow&, const RuleGroupRow&) = default;
};

struct CommandRowText {
    std::string title;
    std::string command;
    std::string path;
    std::string note;
    std::string value;
    friend bool operator==(const CommandRowText&, const CommandRowText&) = default;
};

struct QuitAppRowText {
    std::string name;
    std::optional<std::string> bundleID;
    std::string title;
    std::string subtitle;
    std::string buttonTitle;
    bool buttonEnabled = true;
    std::string buttonTooltip;
    friend bool operator==(const QuitAppRowText&, const QuitAppRowText&) = default;
};

struct AdministratorSectionText {
    enum class Button { none, setUpHelper, openSettings };
    std::string label;
    std::string value;
    std::vector<std::string> paths;
    std::string explanation;
    std::string prompt;
    Button button = Button::none;
    std::string buttonTitle;
    bool buttonEnabled = true;
    std::optional<std::string> setupError;
    friend bool operator==(const AdministratorSectionText&, const AdministratorSectionText&) = default;
};

struct ProblemGroupText {
    cleanup::CleanupProblem problem = cleanup::CleanupProblem::failed;
    std::string label;
    std::string detail;
    std::vector<std::string> paths;
    friend bool operator==(const ProblemGroupText&, const ProblemGroupText&) = default;
};

/// The list of a ready review, section by section; an empty vector is a section not shown.
struct ReviewListPresentation {
    std::vector<RuleGroupRow> moves;
    std::vector<CommandRowText> commands;
    /// The commands this user cannot run alone, run with an administrator's rights once confirmed.
    std::vector<CommandRowText> administratorCommands;
    std::vector<QuitAppRowText> waiting;
    std::optional<AdministratorSectionText> administrator;
    std::vector<ProblemGroupText> problems;
    std::optional<std::string> refused;

    /// `appName` is the program's display name; `opensSettings` as for the sheet.
    static ReviewListPresentation make(const CleanupReview& review, const ReviewSummary& summary,
                                       const HelperState& helper, const std::set<std::string>& quittingApps,
                                       node_model::SizeMode mode, const std::string& appName, bool opensSettings);
    /// The helper's part of the "Needs an Administrator" section alone (what a change of the
    /// helper's state changes).
    static std::optional<AdministratorSectionText> administratorSection(const ReviewSummary& summary,
                                                                        const HelperState& helper,
                                                                        const std::string& appName, bool opensSettings);
    /// The footer of the one "Needs an Administrator" section, which holds the items the helper
    /// moves and the commands that run with an administrator's rights: a sentence for each kind shown.
    static std::string administratorFooter(bool helperItems, bool commands);
    friend bool operator==(const ReviewListPresentation&, const ReviewListPresentation&) = default;
};

/// The step detail: the parts that apply joined with " · ".
std::string stepDetail(const cleanup::CleanupStep& step, const CleanupReview& review, bool administrator,
                       bool withPath);
/// The rows inside a rule's disclosure group, made when it opens.
std::vector<StepRowText> ruleGroupChildren(const RuleGroupRow& group, const CleanupReview& review, bool administrator,
                                           node_model::SizeMode mode);

/// The size of the mode's member, and a sum of them that holds at the largest value.
std::uint64_t sizeOf(const node_model::NodeSizes& sizes, node_model::SizeMode mode);

}  // namespace app
