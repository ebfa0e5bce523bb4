/*
 * Draws the sections of a ready review and, on later updates, touches only those that differ.
 * apply() compares each part of the new presentation with shown_, the copy of what is on screen,
 * and applyAdministrator() does so for the administrator section alone. Sections sit in fixed
 * slots, so one can come, go or be replaced without disturbing the order. The moves and commands
 * sections live as long as the list and get new rows, while the others are made anew. The
 * administrator's command rows are one lasting widget that is lent to whichever administrator
 * section is current.
 */
#include "app/cleanup/ReviewList.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/CleanupFlowCalls.h"
#include "app/cleanup/CleanupResultView.h"
#include "app/cleanup/CleanupReviewSheet.h"
#include "app/cleanup/ReviewRows.h"
#include "app/core/FormKit.h"
#include "app/helper/HelperFeature.h"
#include "app/map/MapToolsFeature.h"

namespace app {

namespace {

ReviewRowText rowText(const StepRowText& text) {
    ReviewRowText row;
    row.title = qtext(text.title);
    row.titleIsPath = text.titleIsPath;
    // An empty detail adds no subtitle, so the row has no blank line.
    if (!text.detail.empty()) row.subtitles.push_back({qtext(text.detail), false});
    if (text.note) row.note = qtext(*text.note);
    row.value = qtext(text.value);
    return row;
}

// Unlike a step's row, this one has two subtitles, the command and its path. The flag beside each
// sets the command apart from the path.
ReviewRowText rowText(const CommandRowText& text) {
    ReviewRowText row;
    row.title = qtext(text.title);
    row.subtitles.push_back({qtext(text.command), true});
    row.subtitles.push_back({qtext(text.path), false});
    row.note = qtext(text.note);
    row.value = qtext(text.value);
    return row;
}

QWidget* quitAppRow(CleanupFeature& cleanup, const QuitAppRowText& text, QWidget* parent) {
    auto* row = new LabeledRow(parent);
    row->setObjectName(QStringLiteral("quitApp"));
    row->setLeading(new AppIcon(text.bundleID, row));
    row->setTitle(qtext(text.title));
    row->addSubtitle(qtext(text.subtitle));
    auto* button = formButton(qtext(text.buttonTitle), row);
    button->setObjectName(QStringLiteral("quitAppButton"));
    button->setEnabled(text.buttonEnabled);
    button->setToolTip(qtext(text.buttonTooltip));
    // The click handler outlives this call, and the text belongs to a presentation that may be
    // replaced meanwhile, so it keeps its own copy of the ID. The model is held by reference and
    // has to outlive the row.
    const auto bundleID = text.bundleID;
    QObject::connect(button, &QPushButton::clicked, row, [&cleanup, bundleID] {
        // The call is looked up at the click, and nothing happens if none is set.
        if (auto& quit = cleanupFlowCalls().quitApps) quit(cleanup, bundleID);
    });
    row->setValue(button);
    return row;
}

/// The helper's rows of the "Needs an Administrator" section.
void addHelperRows(FormSection* section, HelperFeature& helper, const AdministratorSectionText& text) {
    auto* label = new LabeledRow();
    label->setTitle(qtext(text.label));
    label->setValueText(qtext(text.value));
    // Copied into the factory below, which must not depend on a text that is only borrowed for
    // this call.
    const auto paths = text.paths;
    section->addRow(new DisclosureRow(
        label, [paths](QWidget* p) { return new PathList(paths, p); }, section));
    auto* explanation = new QLabel(qtext(text.explanation));
    explanation->setWordWrap(true);
    makeSecondary(explanation);
    section->addRow(explanation);
    auto* promptRow = new QWidget();
    auto* promptLayout = new QHBoxLayout(promptRow);
    promptLayout->setContentsMargins(0, 0, 0, 0);
    auto* prompt = new QLabel(qtext(text.prompt), promptRow);
    prompt->setWordWrap(true);
    makeSecondary(prompt);
    promptLayout->addWidget(prompt, 1);
    // With no button to offer, the prompt stands alone in its row.
    if (text.button != AdministratorSectionText::Button::none) {
        auto* button = formButton(qtext(text.buttonTitle), promptRow);
        button->setObjectName(QStringLiteral("administratorButton"));
        button->setEnabled(text.buttonEnabled);
        // Any button other than the one for setting up opens the helper's settings. The choice is
        // fixed with the row, so a change of button needs a new section.
        const bool setUp = text.button == AdministratorSectionText::Button::setUpHelper;
        QObject::connect(button, &QPushButton::clicked, promptRow, [&helper, setUp] {
            auto& call = setUp ? cleanupFlowCalls().setUpHelper : cleanupFlowCalls().openHelperSettings;
            if (call) call(helper);
        });
        promptLayout->addWidget(button);
    }
    section->addRow(promptRow);
    if (text.setupError) {
        QWidget* error = symbolLine("exclamationmark.triangle", qtext(*text.setupError), true, nullptr);
        error->setObjectName(QStringLiteral("setupError"));
        section->addRow(error);
    }
}

/// One section for what needs an administrator: the items the helper moves, then the commands.
QWidget* needsAdministratorSection(HelperFeature& helper, const AdministratorSectionText* helperRows,
                                   ReviewRowsView* commands) {
    // Either argument may be null, and the footer is worded for the parts that are there. The
    // caller makes this section only if at least one of them is present.
    auto* section =
        new FormSection(QCoreApplication::translate("Cleanup", "Needs an Administrator"),
                        qtext(ReviewListPresentation::administratorFooter(helperRows != nullptr, commands != nullptr)));
    section->setObjectName(QStringLiteral("needsAdministrator"));
    if (helperRows) addHelperRows(section, helper, *helperRows);
    if (commands) {
        section->addRow(commands);
        // showAdministrator() hid these rows before moving them, and an explicitly hidden widget
        // stays hidden under its new parent until it is shown.
        commands->show();
    }
    return section;
}

/// A section of model rows that stays for the list's life.
FormSection* rowsSection(const QString& header, const QString& footer, const char* name, ReviewRowsView* rows) {
    auto* section = new FormSection(header, footer);
    section->setObjectName(QString::fromLatin1(name));
    // The section and its rows get related names: "moves" also gives "movesRows".
    rows->setObjectName(QString::fromLatin1(name) + QStringLiteral("Rows"));
    rows->setAccessibleName(header);
    section->addRow(rows);
    return section;
}

}  // namespace

ReviewList::ReviewList(CleanupFeature& cleanup, HelperFeature& helper, const MapToolsFeature& mapTools, QWidget* parent)
    : QWidget(parent), cleanup_(cleanup), helper_(helper), mapTools_(mapTools) {
    setObjectName(QStringLiteral("reviewList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form_ = new FormView(this);
    layout->addWidget(form_);
    // One holder per slot is added up front, in slot order, which fixes the order on screen
    // however late a section is filled in. Holders start hidden, so an unused slot shows nothing.
    for (auto& slot : slots_) {
        slot = new QWidget();
        auto* slotLayout = new QVBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        slot->hide();
        form_->addSection(slot);
    }
    // These two rows views are kept for good. Updates exchange their rows, and an empty set hides
    // the slot instead of deleting the section.
    moves_ = new ReviewRowsView();
    commands_ = new ReviewRowsView();
    setSection(movesSlot,
               rowsSection(QCoreApplication::translate("Cleanup", "Moves to the Trash"), QString(), "moves", moves_));
    setSection(commandsSlot, rowsSection(QCoreApplication::translate("Cleanup", "Tools' Own Commands"),
                                         QCoreApplication::translate(
                                             "Cleanup",
                                             "Each tool cleans its own files, which is safer than removing them by "
                                             "hand. That part can't be put back."),
                                         "commands", commands_));
    // Shown in the "Needs an Administrator" section, which is made again when what it holds changes.
    administratorCommands_ = new ReviewRowsView(this);
    administratorCommands_->setObjectName(QStringLiteral("administratorCommandsRows"));
    administratorCommands_->setAccessibleName(
        QCoreApplication::translate("Cleanup", "Commands that need an administrator"));
    // Until a section takes it in, this view is a child of the list outside any layout, and would
    // otherwise be drawn over the form.
    administratorCommands_->hide();
}

// Finds a section only while its slot is shown, so "moves" gives nullptr when there are no moves
// even though that section still exists. Asking for visibility relative to the form's body makes
// the answer independent of whether the sheet itself is on screen.
QWidget* ReviewList::section(const char* objectName) const {
    for (std::size_t slot = 0; slot < slotCount; ++slot)
        if (sections_[slot] && slots_[slot]->isVisibleTo(form_->body()) &&
            sections_[slot]->objectName() == QLatin1String(objectName))
            return sections_[slot];
    return nullptr;
}

// Puts a section into its slot and disposes of the one it replaces; nullptr just empties the slot.
// It leaves the slot's visibility alone, so callers set that themselves.
void ReviewList::setSection(Slot slot, QWidget* section) {
    QWidget* holder = slots_[slot];
    // Passing the section already held must not delete it. A replaced one is hidden now and
    // deleted from the event loop, so a button inside it can finish the click that led here.
    if (sections_[slot] && sections_[slot] != section) {
        holder->layout()->removeWidget(sections_[slot]);
        sections_[slot]->hide();
        sections_[slot]->deleteLater();
    }
    sections_[slot] = section;
    // Joins the layout only when it is not in this holder yet, which avoids adding it twice.
    if (section && section->parentWidget() != holder) {
        section->setParent(holder);
        holder->layout()->addWidget(section);
    }
}

// Sets the top rows at once and leaves a group's children to a callback that derives them on
// request from the open review.
void ReviewList::showMoves(const ReviewListPresentation& list) {
    std::vector<ReviewRowsModel::Top> rows;
    rows.reserve(list.moves.size());
    for (const auto& group : list.moves) rows.push_back({rowText(group.label), group.isGroup});
    // A group's rows read the review that is open when it opens; the list shows new moves whenever
    // the review changes, so the steps stay valid while these rows live.
    auto groups = list.moves;
    // The callback owns copies of the groups, the administrator flag and the size mode. It
    // therefore matches the rows it was set with, and a change in any of these needs another
    // showMoves().
    moves_->setRows(std::move(rows), [this, groups = std::move(groups), administrator = administrator_,
                                      mode = mode_](int row) {
        std::vector<ReviewRowText> children;
        const auto& review = cleanup_.review();
        // The review may be gone by the time a group is opened, and the row may lie outside the
        // groups; either case gives no children.
        if (!review || row < 0 || static_cast<std::size_t>(row) >= groups.size()) return children;
        for (const auto& child : ruleGroupChildren(groups[static_cast<std::size_t>(row)], *review, administrator, mode))
            children.push_back(rowText(child));
        return children;
    });
    slots_[movesSlot]->setVisible(!list.moves.empty());
}

void ReviewList::showCommands(const ReviewListPresentation& list) {
    std::vector<ReviewRowsModel::Top> rows;
    rows.reserve(list.commands.size());
    for (const auto& command : list.commands) rows.push_back({rowText(command), false});
    // Commands have no children, so no callback is passed.
    commands_->setRows(std::move(rows), {});
    slots_[commandsSlot]->setVisible(!list.commands.empty());
    std::vector<ReviewRowsModel::Top> administratorRows;
    administratorRows.reserve(list.administratorCommands.size());
    for (const auto& command : list.administratorCommands) administratorRows.push_back({rowText(command), false});
    // Only the rows are filled here. Whether they are seen is up to showAdministrator(), which
    // places this view in a section.
    administratorCommands_->setRows(std::move(administratorRows), {});
}

void ReviewList::apply(const ReviewListPresentation& list, bool administrator) {
    // Nothing has been shown yet on the first call. Testing this first in every condition both
    // builds all the sections and keeps shown_ from being read while it is empty.
    const bool first = !shown_;
    const node_model::SizeMode mode = mapTools_.sizeMode();
    if (first || shown_->moves != list.moves || administrator != administrator_ || mode != mode_) {
        // Stored before showMoves(), which copies both into the callback for the groups' children.
        // They are compared along with the moves because that callback would otherwise go on using
        // the old values.
        administrator_ = administrator;
        mode_ = mode;
        showMoves(list);
    }
    if (first || shown_->commands != list.commands || shown_->administratorCommands != list.administratorCommands)
        showCommands(list);
    if (first || shown_->waiting != list.waiting) {
        // Stays null when no app is waiting, which makes setSection() remove the old section and
        // hides the slot.
        QWidget* section = nullptr;
        if (!list.waiting.empty()) {
            auto* waiting = new FormSection(
                QCoreApplication::translate("Cleanup", "Left Out While Open"),
                QCoreApplication::translate("Cleanup",
                                            "Quit an app to include its items. Quitting asks it to close "
                                            "normally, as Ctrl+Q does."));
            waiting->setObjectName(QStringLiteral("waiting"));
            for (const auto& app : list.waiting) waiting->addRow(quitAppRow(cleanup_, app, waiting));
            section = waiting;
        }
        setSection(waitingSlot, section);
        slots_[waitingSlot]->setVisible(section);
    }
    if (first || shown_->problems != list.problems) {
        QWidget* section = nullptr;
        if (!list.problems.empty()) {
            auto* problems = new FormSection(QCoreApplication::translate("Cleanup", "Left Alone"), QString());
            problems->setObjectName(QStringLiteral("problems"));
            for (const auto& group : list.problems)
                problems->addRow(problemGroupRow(group.label, group.detail, group.paths, problems));
            section = problems;
        }
        setSection(problemsSlot, section);
        slots_[problemsSlot]->setVisible(section);
    }
    if (first || shown_->refused != list.refused) {
        QWidget* section = nullptr;
        // The refusal is a single optional text, so this section has one row or does not exist.
        if (list.refused) {
            auto* refused = new FormSection(QCoreApplication::translate("Cleanup", "Not Removed"), QString());
            refused->setObjectName(QStringLiteral("refused"));
            auto* text = new QLabel(qtext(*list.refused));
            text->setWordWrap(true);
            makeSecondary(text);
            refused->addRow(text);
            section = refused;
        }
        setSection(refusedSlot, section);
        slots_[refusedSlot]->setVisible(section);
    }
    // The administrator section is made again when its helper part changes or commands come or go.
    std::optional<AdministratorSectionText> shownAdministrator;
    // Only the step between none and some matters here: going from 2 commands to 3 changes the
    // rows through showCommands() and keeps the section, while going from 0 to 1 needs a section
    // to hold them.
    const bool commandsChange = first || shown_->administratorCommands.empty() != list.administratorCommands.empty();
    if (!first) shownAdministrator = shown_->administrator;
    // The new list is stored first because showAdministrator() reads its commands from shown_. The
    // administrator text is then put back to the one on screen, so that shown_ stays true until
    // showAdministrator() records the new one.
    shown_ = list;
    shown_->administrator = shownAdministrator;
    if (commandsChange || shownAdministrator != list.administrator) showAdministrator(list.administrator);
}

// The short way for a change in the helper's state: the other sections are not compared, and an
// equal text leaves the widgets as they are.
void ReviewList::applyAdministrator(const std::optional<AdministratorSectionText>& section) {
    if (!shown_ || shown_->administrator != section) showAdministrator(section);
}

void ReviewList::showAdministrator(const std::optional<AdministratorSectionText>& section) {
    // The command rows leave the section that goes before it is deleted.
    administratorCommands_->hide();
    administratorCommands_->setParent(this);
    // Commands alone are enough for a section, as are the helper's rows alone. With neither, made
    // is null and the slot is emptied and hidden.
    const bool commands = shown_ && !shown_->administratorCommands.empty();
    QWidget* made = section || commands ? needsAdministratorSection(helper_, section ? &*section : nullptr,
                                                                    commands ? administratorCommands_ : nullptr)
                                        : nullptr;
    setSection(administratorSlot, made);
    slots_[administratorSlot]->setVisible(made);
    // Recorded so the next comparison is with what is now on screen. Before the first apply()
    // there is no copy to record it in, and that first call makes the section regardless.
    if (shown_) shown_->administrator = section;
}

}  // namespace app

#include "moc_ReviewList.cpp"
