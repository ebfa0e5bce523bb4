#pragma once
// The list of a ready review: its six sections (moves to the Trash, the tools' own commands, what
// waits for an open app, what needs an administrator, what is left alone, what was refused). The
// moves and the commands are rows of a model, painted only where they show; the other sections are
// a handful of widgets. Showing a new presentation makes again only the sections that changed, so
// a change of the helper's state leaves the thousands of moves as they are (and open groups open).

#include <QWidget>
#include <array>
#include <optional>

#include "app/cleanup/ReviewSheetPresenter.h"

namespace app {

class CleanupFeature;
class FormView;
class HelperFeature;
class MapToolsFeature;
class ReviewRowsView;

class ReviewList final : public QWidget {
    Q_OBJECT
public:
    ReviewList(CleanupFeature& cleanup, HelperFeature& helper, const MapToolsFeature& mapTools,
               QWidget* parent = nullptr);

    /// Shows `list`; `administrator` is whether the helper is on (the steps' detail says what needs it).
    void apply(const ReviewListPresentation& list, bool administrator);
    /// Shows a new helper's part of the "Needs an Administrator" section and leaves the rest alone.
    void applyAdministrator(const std::optional<AdministratorSectionText>& section);

    FormView* form() const { return form_; }
    /// The rows of the moves and of the commands (hidden when their section is not shown).
    ReviewRowsView* moves() const { return moves_; }
    ReviewRowsView* commands() const { return commands_; }
    /// The rows of the commands that need an administrator, in the "Needs an Administrator" section
    /// (hidden when there are none).
    ReviewRowsView* administratorCommands() const { return administratorCommands_; }
    /// The section shown in a slot, or nullptr.
    QWidget* section(const char* objectName) const;

private:
    enum Slot { movesSlot, commandsSlot, waitingSlot, administratorSlot, problemsSlot, refusedSlot, slotCount };
    void setSection(Slot slot, QWidget* section);
    void showMoves(const ReviewListPresentation& list);
    void showCommands(const ReviewListPresentation& list);
    void showAdministrator(const std::optional<AdministratorSectionText>& section);

    CleanupFeature& cleanup_;
    HelperFeature& helper_;
    const MapToolsFeature& mapTools_;
    FormView* form_;
    std::array<QWidget*, slotCount> slots_{};
    std::array<QWidget*, slotCount> sections_{};
    ReviewRowsView* moves_;
    ReviewRowsView* commands_;
    ReviewRowsView* administratorCommands_;
    std::optional<ReviewListPresentation> shown_;
    bool administrator_ = false;
    node_model::SizeMode mode_ = node_model::SizeMode::allocated;
};

}  // namespace app
