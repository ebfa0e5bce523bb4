/*
 * Shows one cleanup review from checking through ready and running to finished, as a dialog with a
 * replaceable content area above a fixed button bar. Model signals lead to refresh, which derives
 * the presentation in shown_, swaps the content only if what it displays has changed, and then
 * updates the bar. Clicks go out through cleanupFlowCalls() and come back as model changes, so the
 * widgets hold no cleanup state of their own. The free functions turn presentation texts into
 * rows, and ReviewList groups these rows into sections.
 */
#include "app/views/CleanupReviewSheet.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/model/AppAppearance.h"
#include "app/views/CleanupFlowCalls.h"
#include "app/views/CleanupResultView.h"
#include "app/views/FormKit.h"
#include "app/views/Symbols.h"

namespace app {

namespace {
/// The bundle's display name, else the application's name (a build without a bundle).
std::string displayNameOfApp() {
    const std::string name = appDisplayName();
    return name.empty() ? QCoreApplication::applicationName().toStdString() : name;
}
}  // namespace

using Kind = CleanupReview::Phase::Kind;
using Status = helper_client::HelperDaemon::Status;

ReviewHeader::ReviewHeader(const ReviewSheetPresentation& p, bool isChecking, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reviewHeader"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(headingLabel(qtext(p.title), 1.35, this));
    // During checking the header is the title alone; subtitle, lines and trash note are left out
    // even if the presentation has them.
    if (isChecking) return;
    if (p.subtitle) {
        auto* subtitle = new QLabel(qtext(*p.subtitle), this);
        subtitle->setObjectName(QStringLiteral("subtitle"));
        subtitle->setWordWrap(true);
        makeSecondary(subtitle);
        layout->addWidget(subtitle);
    }
    for (const auto& line : p.lines) {
        QWidget* widget = symbolLine(line.symbol, qtext(line.text), false, this);
        widget->setObjectName(qtext(line.symbol));
        layout->addWidget(widget);
    }
    if (p.trashNote) {
        auto* note = new QLabel(qtext(*p.trashNote), this);
        note->setObjectName(QStringLiteral("trashNote"));
        note->setWordWrap(true);
        makeSecondary(note);
        layout->addWidget(note);
    }
}

namespace {

// Builds a row for one move, used both directly in a section and as the label of a rule group. An
// empty detail or a missing note adds no line, so the row stays as short as its text.
QWidget* stepRow(const StepRowText& text, QWidget* parent) {
    auto* row = new LabeledRow(parent);
    row->setObjectName(QStringLiteral("stepRow"));
    row->setTitle(qtext(text.title), text.titleIsPath);
    if (!text.detail.empty()) row->addSubtitle(qtext(text.detail));
    if (text.note) row->addNote(qtext(*text.note));
    row->setValueText(qtext(text.value));
    return row;
}

/// The move steps of one rule: a row, or a disclosure group whose rows are made when it opens.
QWidget* ruleStepsRow(const RuleGroupRow& group, const CleanupReview& review, bool administrator,
                      node_model::SizeMode mode, QWidget* parent) {
    if (!group.isGroup) return stepRow(group.label, parent);
    // Made without a parent because the label is handed to the DisclosureRow below, not placed in
    // the section itself.
    auto* label = stepRow(group.label, nullptr);
    // The rows read the review that is open when the group opens; the sheet rebuilds the list
    // whenever the review changes, so the steps stay valid while this row lives.
    auto* row = new DisclosureRow(
        label,
        [group, &review, administrator, mode](QWidget* p) {
            // Runs later than the code around it. The group, administrator flag and size mode are
            // copies from when the list was built, while the review is held by reference and must
            // still exist when the user opens the group.
            auto* box = new QWidget(p);
            auto* layout = new QVBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(6);
            for (const auto& child : ruleGroupChildren(group, review, administrator, mode))
                layout->addWidget(stepRow(child, box));
            return box;
        },
        parent);
    row->setObjectName(QStringLiteral("ruleGroup"));
    row->setAccessibleName(qtext(group.label.title));
    return row;
}

// Shows what will run and where: the command and the path each get a subtitle, and only the note
// is left out when empty.
QWidget* commandStepRow(const CommandRowText& text, QWidget* parent) {
    auto* row = new LabeledRow(parent);
    row->setObjectName(QStringLiteral("commandStep"));
    row->setTitle(qtext(text.title));
    row->addSubtitle(qtext(text.command), true);
    row->addSubtitle(qtext(text.path));
    if (!text.note.empty()) row->addNote(qtext(text.note));
    row->setValueText(qtext(text.value));
    return row;
}

QWidget* quitAppRow(AppModel& model, const QuitAppRowText& text, QWidget* parent) {
    auto* row = new LabeledRow(parent);
    row->setObjectName(QStringLiteral("quitApp"));
    row->setLeading(new AppIcon(text.bundleID, row));
    row->setTitle(qtext(text.title));
    row->addSubtitle(qtext(text.subtitle));
    auto* button = formButton(qtext(text.buttonTitle), row);
    button->setObjectName(QStringLiteral("quitAppButton"));
    button->setEnabled(text.buttonEnabled);
    button->setToolTip(qtext(text.buttonTooltip));
    // Copied for the click handler, since text belongs to a presentation that is local to
    // rebuildContent and gone by the time the user clicks.
    const auto bundleID = text.bundleID;
    // The row is the context object, so the connection ends with it when the list is rebuilt. The
    // call is looked up at the click, and an empty one is skipped.
    QObject::connect(button, &QPushButton::clicked, row, [&model, bundleID] {
        if (auto& quit = cleanupFlowCalls().quitApps) quit(model, bundleID);
    });
    row->setValue(button);
    return row;
}

// Explains the items that need the helper: a group that opens to their paths, an explanation, a
// prompt with an optional button, and a setup error as the last row if there is one.
QWidget* needsAdministratorSection(AppModel& model, const AdministratorSectionText& text, QWidget* parent) {
    auto* section = new FormSection(QStringLiteral("Needs an Administrator"),
                                    QStringLiteral("You can turn the helper off in Settings › Helper."), parent);
    section->setObjectName(QStringLiteral("needsAdministrator"));
    auto* label = new LabeledRow();
    label->setTitle(qtext(text.label));
    label->setValueText(qtext(text.value));
    // The paths are copied for the same reason as the bundle ID in quitAppRow: the group may open
    // long after the presentation is gone.
    const auto paths = text.paths;
    section->addRow(new DisclosureRow(
        label,
        [paths](QWidget* p) {
            auto* box = new QWidget(p);
            auto* layout = new QVBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            for (const auto& path : paths) {
                auto* line = new ElidedLabel(qtext(path), box);
                makeMonospaced(line);
                layout->addWidget(line);
            }
            return box;
        },
        section));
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
    if (text.button != AdministratorSectionText::Button::none) {
        auto* button = formButton(qtext(text.buttonTitle), promptRow);
        button->setObjectName(QStringLiteral("administratorButton"));
        button->setEnabled(text.buttonEnabled);
        // Which action the button stands for is fixed when the row is built, so it matches the
        // title shown. A button that is not setUpHelper opens the helper settings, as none was
        // ruled out above.
        const bool setUp = text.button == AdministratorSectionText::Button::setUpHelper;
        QObject::connect(button, &QPushButton::clicked, promptRow, [&model, setUp] {
            auto& call = setUp ? cleanupFlowCalls().setUpHelper : cleanupFlowCalls().openHelperSettings;
            if (call) call(model);
        });
        promptLayout->addWidget(button);
    }
    section->addRow(promptRow);
    if (text.setupError) {
        QWidget* error = symbolLine("exclamationmark.triangle", qtext(*text.setupError), true, nullptr);
        error->setObjectName(QStringLiteral("setupError"));
        section->addRow(error);
    }
    return section;
}

}  // namespace

// Lays out the ready review as sections in a fixed order: moves, commands, waiting apps,
// administrator items, problems and the refused text. A part with nothing in it gets no section,
// so no heading stands over an empty list. The review is passed on by reference to the rule groups
// and has to outlive this widget.
ReviewList::ReviewList(AppModel& model, const CleanupReview& review, const ReviewListPresentation& list,
                       bool administrator, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("reviewList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form_ = new FormView(this);
    layout->addWidget(form_);
    const auto mode = model.sizeMode();
    if (!list.moves.empty()) {
        auto* section = new FormSection(QStringLiteral("Moves to the Trash"), QString());
        section->setObjectName(QStringLiteral("moves"));
        for (const auto& group : list.moves) section->addRow(ruleStepsRow(group, review, administrator, mode, section));
        form_->addSection(section);
    }
    if (!list.commands.empty()) {
        auto* section = new FormSection(QStringLiteral("Tools' Own Commands"),
                                        QStringLiteral("Each tool cleans its own files, which is safer than removing "
                                                       "them by hand. That part can't be put back."));
        section->setObjectName(QStringLiteral("commands"));
        for (const auto& command : list.commands) section->addRow(commandStepRow(command, section));
        form_->addSection(section);
    }
    if (!list.waiting.empty()) {
        auto* section = new FormSection(
            QStringLiteral("Left Out While Open"),
            QStringLiteral("Quit an app to include its items. Quitting asks it to close normally, as Ctrl+Q does."));
        section->setObjectName(QStringLiteral("waiting"));
        for (const auto& app : list.waiting) section->addRow(quitAppRow(model, app, section));
        form_->addSection(section);
    }
    if (list.administrator) form_->addSection(needsAdministratorSection(model, *list.administrator, nullptr));
    if (!list.problems.empty()) {
        auto* section = new FormSection(QStringLiteral("Left Alone"), QString());
        section->setObjectName(QStringLiteral("problems"));
        for (const auto& group : list.problems)
            section->addRow(problemGroupRow(group.label, group.detail, group.paths, section));
        form_->addSection(section);
    }
    if (list.refused) {
        auto* section = new FormSection(QStringLiteral("Not Removed"), QString());
        section->setObjectName(QStringLiteral("refused"));
        auto* text = new QLabel(qtext(*list.refused));
        text->setWordWrap(true);
        makeSecondary(text);
        section->addRow(text);
        form_->addSection(section);
    }
}

// Builds the parts that stay for the life of the sheet, connects them, and calls refresh once at
// the end so that the content and the buttons are filled in before the sheet is shown. The refresh
// must come last because it uses the layouts and buttons made here.
CleanupReviewSheet::CleanupReviewSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("cleanupReviewSheet"));
    setWindowTitle(QStringLiteral("Review Cleanup"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(560, 440);
    resize(640, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Holds the single widget that rebuildContent replaces. Its stretch of 1 gives it the spare
    // height, so the button bar stays at the bottom.
    contentLayout_ = new QVBoxLayout();
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(contentLayout_, 1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("buttonBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 16, 16, 16);
    statusBox_ = new QWidget(bar);
    auto* statusLayout = new QHBoxLayout(statusBox_);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusSpinner_ = new QProgressBar(statusBox_);
    // A range from 0 to 0 makes Qt draw a busy indicator without a percentage, as the length of
    // the wait is unknown.
    statusSpinner_->setRange(0, 0);
    statusSpinner_->setFixedWidth(48);
    statusSpinner_->setTextVisible(false);
    statusSpinner_->setAccessibleName(QString());
    statusIcon_ = symbolLabel("exclamationmark.triangle", statusBox_);
    statusText_ = new QLabel(statusBox_);
    statusText_->setObjectName(QStringLiteral("status"));
    statusText_->setWordWrap(true);
    // Limits the status to two lines so that a long error can't push the bar up: with a line
    // spacing of 16 pixels the maximum is 16 * 2 + 2 = 34 pixels.
    statusText_->setMaximumHeight(statusText_->fontMetrics().lineSpacing() * 2 + 2);
    makeSecondary(statusText_);
    statusLayout->addWidget(statusSpinner_);
    statusLayout->addWidget(statusIcon_);
    statusLayout->addWidget(statusText_, 1);
    putBack_ = formButton(QStringLiteral("Put Back"), bar);
    putBack_->setObjectName(QStringLiteral("putBack"));
    cancel_ = formButton(QStringLiteral("Cancel"), bar);
    cancel_->setObjectName(QStringLiteral("cancel"));
    // Created without text because its title depends on the review; refreshBar fills it in.
    main_ = formButton(QString(), bar);
    main_->setObjectName(QStringLiteral("mainAction"));
    stop_ = formButton(QStringLiteral("Stop"), bar);
    stop_->setObjectName(QStringLiteral("stop"));
    done_ = formButton(QStringLiteral("Done"), bar);
    done_->setObjectName(QStringLiteral("done"));
    // The box itself is never hidden, only the widgets in it, so it goes on taking the spare width
    // and the buttons keep to the right when there is no status.
    barLayout->addWidget(statusBox_, 1);
    barLayout->addWidget(putBack_);
    barLayout->addStretch(0);
    barLayout->addWidget(cancel_);
    barLayout->addWidget(main_);
    barLayout->addWidget(stop_);
    barLayout->addWidget(done_);
    layout->addWidget(bar);

    // Cancel and Done make the same request. Neither hides the sheet here: they ask for the review
    // to be closed, and the model decides. Each handler fetches the table at the click, so it uses
    // whatever function is set at that moment.
    connect(cancel_, &QPushButton::clicked, this, [this] { cleanupFlowCalls().closeCleanupReview(model_); });
    connect(done_, &QPushButton::clicked, this, [this] { cleanupFlowCalls().closeCleanupReview(model_); });
    connect(stop_, &QPushButton::clicked, this, [this] { cleanupFlowCalls().stopCleanup(model_); });
    connect(putBack_, &QPushButton::clicked, this, [this] { cleanupFlowCalls().putBackReview(model_); });
    connect(main_, &QPushButton::clicked, this, &CleanupReviewSheet::mainAction);

    // These are the changes to the model state that refresh reads, the review included. The list
    // compiles only while all of its signals have the same signature; one with other parameters
    // needs its own connect.
    for (auto signal : {&AppModel::reviewChanged, &AppModel::runningAppsChanged, &AppModel::sizeModeChanged,
                        &AppModel::helperStateChanged, &AppModel::isPuttingBackChanged, &AppModel::quittingAppsChanged})
        connect(&model_, signal, this, &CleanupReviewSheet::refresh);
    refresh();
}

// False without a review, so Escape and the window's close button then take the ordinary closing
// path.
bool CleanupReviewSheet::isRunning() const {
    return model_.review() && model_.review()->phase.kind == Kind::running;
}

void CleanupReviewSheet::mainAction() {
    auto& calls = cleanupFlowCalls();
    // Acts on the presentation last drawn, not on a fresh look at the model, so a click does what
    // the button's label said. Cleaning up and moving to the Trash share one confirmation call,
    // and the helper calls are skipped when they are empty.
    switch (shown_.mainAction) {
        case ReviewSheetPresentation::MainAction::setUpHelper:
            if (calls.setUpHelper) calls.setUpHelper(model_);
            return;
        case ReviewSheetPresentation::MainAction::openSettings:
            if (calls.openHelperSettings) calls.openHelperSettings(model_);
            return;
        case ReviewSheetPresentation::MainAction::cleanUp:
        case ReviewSheetPresentation::MainAction::moveToTrash:
            if (calls.confirmCleanup) calls.confirmCleanup(model_);
            return;
        case ReviewSheetPresentation::MainAction::none:
            return;
    }
}

// Brings the whole sheet in line with the model. shown_ has to be set first, because
// rebuildContent and refreshBar both read it. The bar is updated every time, even when the content
// is kept.
void CleanupReviewSheet::refresh() {
    const auto& review = model_.review();
    // Once the review is cleared there is nothing to present, so the last content stays in place
    // while the sheet goes away.
    if (!review) return;
    const ReviewSummary summary(*review, model_.runningApps(), model_.sizeMode(), model_.helperState().status);
    shown_ = ReviewSheetPresentation::make(*review, summary, model_.helperState(), model_.isPuttingBack(),
                                           bool(cleanupFlowCalls().openHelperSettings));
    rebuildContent(*review, summary);
    refreshBar();
}

// Works out what the content should show, compares it with what was last built, and replaces the
// widget only on a difference. Without that check an unrelated signal, such as another app
// starting, would close opened groups and lose the scroll position.
void CleanupReviewSheet::rebuildContent(const CleanupReview& review, const ReviewSummary& summary) {
    const Kind phase = review.phase.kind;
    std::optional<ReviewListPresentation> list;
    std::optional<CleanupResultPresentation> result;
    // Joins the header texts into one string for the comparison below. A title A with no subtitle,
    // no trash note and one line B gives A, three line breaks and B.
    std::string header = shown_.title + '\n' + shown_.subtitle.value_or("") + '\n' + shown_.trashNote.value_or("");
    for (const auto& line : shown_.lines) header += '\n' + line.text;
    // The list exists only in the ready phase and the result only in the finished phase with a
    // report. In other phases both are empty and compare equal, so they force no rebuild.
    if (phase == Kind::ready)
        list = ReviewListPresentation::make(review, summary, model_.helperState(), model_.quittingApps(),
                                            model_.sizeMode(), displayNameOfApp(),
                                            bool(cleanupFlowCalls().openHelperSettings));
    if (phase == Kind::finished && review.phase.report)
        result = CleanupResultPresentation::make(review.putBack, *review.phase.report,
                                                 [this](const std::string& id) { return model_.ruleTitle(id); });
    // The first call always builds, since there is no content yet. A new review ID rebuilds even
    // if the texts are the same, because open rule groups refer to the review. While running, the
    // header is ignored: that page gets the model instead of shown_, and a changed title must not
    // restart it.
    const bool same = content_ && builtPhase_ == phase && builtReview_ == review.id && builtList_ == list &&
                      builtResult_ == result && (phase == Kind::running || builtHeader_ == header);
    if (same) return;
    builtPhase_ = phase;
    builtReview_ = review.id;
    builtList_ = list;
    builtResult_ = result;
    builtHeader_ = header;
    if (content_) {
        // Deletion waits for the event loop because the rebuild can be started by a button inside
        // this very widget, such as Quit in a waiting row. Deleting it at once would destroy the
        // button during its own click signal.
        contentLayout_->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto divider = [&] {
        auto* line = new QFrame(content_);
        line->setFrameShape(QFrame::HLine);
        layout->addWidget(line);
    };
    switch (phase) {
        case Kind::checking: {
            layout->addWidget(new ReviewHeader(shown_, true, content_));
            divider();
            auto* box = new QWidget(content_);
            auto* boxLayout = new QVBoxLayout(box);
            // The equal stretches here and after the label keep the spinner and its text in the
            // middle of the free height.
            boxLayout->addStretch(1);
            auto* spinner = new QProgressBar(box);
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setMaximumWidth(200);
            spinner->setAccessibleName(QStringLiteral("Checking each item again…"));
            auto* label = new QLabel(QStringLiteral("Checking each item again…"), box);
            label->setObjectName(QStringLiteral("checkingLabel"));
            boxLayout->addWidget(spinner, 0, Qt::AlignHCenter);
            boxLayout->addWidget(label, 0, Qt::AlignHCenter);
            boxLayout->addStretch(1);
            layout->addWidget(box, 1);
            break;
        }
        case Kind::ready:
            layout->addWidget(new ReviewHeader(shown_, false, content_));
            divider();
            // The list is certain to have a value here, as it was made above for this phase. The
            // rows get the model's own review, not a copy, so the reference they keep lasts beyond
            // this call.
            layout->addWidget(
                new ReviewList(model_, *model_.review(), *list, summary.helper == Status::enabled, content_), 1);
            break;
        case Kind::running:
            layout->addWidget(new CleanupRunningView(model_, content_), 1);
            break;
        case Kind::finished:
            // A finished review without a report has no result, so the content stays blank and
            // only the bar is of use.
            if (result) layout->addWidget(new CleanupResultView(*result, content_), 1);
            break;
    }
    contentLayout_->addWidget(content_);
}

// Applies shown_ to the bar, whose widgets are reused so that they keep the keyboard focus. The
// spinner belongs to the authorizing status and the icon to an error, while the text appears for
// every status but none.
void CleanupReviewSheet::refreshBar() {
    statusSpinner_->setVisible(shown_.status == ReviewSheetPresentation::Status::authorizing);
    statusIcon_->setVisible(shown_.status == ReviewSheetPresentation::Status::error);
    statusText_->setVisible(shown_.status != ReviewSheetPresentation::Status::none);
    statusText_->setText(qtext(shown_.statusText));
    auto apply = [](QPushButton* button, const SheetButton& state) {
        button->setVisible(state.shown);
        // A hidden button gives up the default role and skips the rest. Its old title, enabled
        // state and tooltip remain, and are overwritten when it is next shown.
        if (!state.shown) {
            button->setDefault(false);
            return;
        }
        button->setText(qtext(state.title));
        button->setEnabled(state.enabled);
        button->setDefault(state.isDefault);
        button->setToolTip(qtext(state.tooltip));
    };
    apply(cancel_, shown_.cancel);
    apply(main_, shown_.main);
    apply(stop_, shown_.stop);
    apply(putBack_, shown_.putBack);
    apply(done_, shown_.done);
}

void CleanupReviewSheet::reject() {
    // Escape: Stop while running, otherwise Cancel (or Done once finished). The sheet closes when
    // the model clears its review.
    if (isRunning()) {
        cleanupFlowCalls().stopCleanup(model_);
        return;
    }
    // The review is closed first, and the dialog only if the model then has none. If the call
    // leaves the review in place, the sheet stays open with it.
    cleanupFlowCalls().closeCleanupReview(model_);
    if (!model_.review()) QDialog::reject();
}

// Closing the window is ignored during a run, and unlike Escape it doesn't ask the run to stop.
// Otherwise QDialog::closeEvent calls reject, so the close button follows the same path as Cancel
// and the event is ignored if the sheet is still visible afterwards.
void CleanupReviewSheet::closeEvent(QCloseEvent* event) {
    if (isRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace app
