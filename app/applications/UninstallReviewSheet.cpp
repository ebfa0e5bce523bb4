/*
 * Turns the applications feature's open uninstall review into widgets, and the user's clicks back
 * into calls on the features. Signals from the applications, cleanup, map and helper features lead
 * to UninstallReviewSheet::refresh(), which takes one snapshot of the surroundings and, with
 * UninstallSheetPresenter supplying texts and states, brings the page and then the button bar up
 * to date. rebuild() compares keys kept from the last build to decide whether the page is
 * replaced, gets a new header or has its rows updated in place. Button clicks go to the model or a
 * command, and the page follows when the model signals. The running page tracks progress through
 * its own connection.
 */
#include "app/applications/UninstallReviewSheet.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/ApplicationsView.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/CleanupResultView.h"
#include "app/core/AppAppearance.h"
#include "app/core/FeatureServices.h"
#include "app/core/FormKit.h"
#include "app/core/Symbols.h"
#include "app/core/ViewFactories.h"
#include "app/helper/HelperFeature.h"
#include "app/map/MapToolsFeature.h"
#include "support/Translation.h"

namespace app {

namespace {

using PhaseKind = UninstallReview::Phase::Kind;
using S = UninstallSheetPresenter;

/// Runs a command where it is given.
void run(const std::function<void()>& command) {
    // Calling an empty std::function throws, so a command that was not supplied makes its button
    // do nothing instead.
    if (command) command();
}

QFrame* sheetDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

QLabel* secondaryLine(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name) label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    makeSecondary(label);
    return label;
}

std::string programName() {
    const std::string name = appDisplayName();
    // An empty display name falls back to the support library's name, so the texts built from it
    // have something to show.
    return name.empty() ? support::applicationDisplayName() : name;
}

/// The title, facts and icon of the header as one text, to build it again only when it changes.
std::string headerKey(const UninstallHeaderText& header) {
    // Parts are joined by line breaks, with "-" for a missing icon: title "Remove Foo", no icon
    // and one fact with symbol "clock" and text "Used today" give "Remove Foo\n-\nclock:Used
    // today".
    std::string key = header.title + '\n' + header.iconPath.value_or("-");
    for (const auto& fact : header.facts) key += '\n' + fact.symbol + ':' + fact.text;
    return key;
}

}  // namespace

// ---- the running and result views ----

UninstallRunningView::UninstallRunningView(const ApplicationsFeature& applications, const FeatureServices& services,
                                           std::string name, QWidget* parent)
    : QWidget(parent), applications_(applications), services_(services), name_(std::move(name)) {
    setObjectName(QStringLiteral("uninstallRunning"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    title_ = headingLabel(QString(), 1.35, this);
    bar_ = new QProgressBar(this);
    // Whole steps of a thousandth: refresh() scales the fraction to this range, so the two numbers
    // must change together.
    bar_->setRange(0, 1000);
    bar_->setObjectName(QStringLiteral("progress"));
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("moved"));
    path_ = new ElidedLabel(QString(), this);
    path_->setObjectName(QStringLiteral("currentPath"));
    makeMonospaced(path_);
    makeSecondary(path_);
    layout->addWidget(title_);
    layout->addWidget(bar_);
    layout->addWidget(value_);
    layout->addWidget(path_);
    layout->addStretch(1);
    // The view updates itself from here on. The sheet's key for a running page holds just the
    // review's id and phase, so progress does not make the sheet build the page again.
    connect(&applications_, &ApplicationsFeature::uninstallProgressChanged, this, &UninstallRunningView::refresh);
    refresh();
}

void UninstallRunningView::refresh() {
    // The presentation is kept in shown_, so presentation() returns exactly what the widgets below
    // were last filled from.
    shown_ = S::running(name_, applications_.uninstallProgress(), &services_.environment().places.context);
    title_->setText(qtext(shown_.title));
    // The cast drops the remainder: a fraction of 0.4567 becomes 456 of 1000, so the bar does not
    // run ahead of the work.
    bar_->setValue(static_cast<int>(shown_.fraction * 1000));
    bar_->setFormat(qtext(shown_.label));
    bar_->setAccessibleName(qtext(shown_.label));
    value_->setText(qtext(shown_.valueLabel));
    // Between items there may be no path. The label is then hidden and its text emptied, so an old
    // path can't come back with it.
    path_->setVisible(shown_.path.has_value());
    path_->setFullText(qtext(shown_.path.value_or("")));
}

UninstallResultView::UninstallResultView(const UninstallResultText& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("uninstallResult"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 16, 16, 16);
    headerLayout->setSpacing(6);
    auto* title = headingLabel(qtext(text.title), 1.35, header);
    title->setObjectName(QStringLiteral("resultTitle"));
    headerLayout->addWidget(title);
    // The lines under the title are optional: one the presenter left out gets no widget at all, so
    // no gap appears in the header.
    if (text.trashLine) {
        auto* line = new QLabel(qtext(*text.trashLine), header);
        line->setObjectName(QStringLiteral("trashLine"));
        line->setWordWrap(true);
        headerLayout->addWidget(line);
    }
    if (text.keptLine) headerLayout->addWidget(secondaryLine(qtext(*text.keptLine), header, "keptLine"));
    if (text.journalLine) headerLayout->addWidget(secondaryLine(qtext(*text.journalLine), header, "journalLine"));
    if (text.flatpakNote) headerLayout->addWidget(secondaryLine(qtext(*text.flatpakNote), header, "flatpakNote"));
    layout->addWidget(header);
    layout->addWidget(sheetDivider(this));
    auto* form = new FormView(this);
    form->setObjectName(QStringLiteral("resultForm"));
    // The sections are added in reading order: what a put back did, what Flatpak removed, what
    // moved to the Trash, what was left alone. One with nothing to tell is skipped.
    if (text.putBack) form->addSection(new PutBackSection(*text.putBack, form->body()));
    if (!text.commands.empty()) {
        auto* section =
            new FormSection(QCoreApplication::translate("Applications", "Removed by Flatpak"), QString(), form->body());
        for (const auto& command : text.commands) section->addRow(new CommandResultRow(command, section));
        form->addSection(section);
    }
    if (!text.moved.empty()) {
        auto* section =
            new FormSection(QCoreApplication::translate("Applications", "Moved to the Trash"), QString(), form->body());
        section->setObjectName(QStringLiteral("movedSection"));
        for (const auto& moved : text.moved) {
            auto* row = new LabeledRow(section);
            row->setTitle(qtext(moved.title));
            row->addSubtitle(qtext(moved.path), true);
            row->setValueText(qtext(moved.value));
            section->addRow(row);
        }
        form->addSection(section);
    }
    if (!text.leftAlone.empty()) form->addSection(new SkippedSections(text.leftAlone, form->body()));
    // The form takes the stretch, so the header keeps its natural height and the form gets the
    // remaining room.
    layout->addWidget(form, 1);
}

// ---- the sheet ----

UninstallReviewSheet::UninstallReviewSheet(ApplicationsFeature& applications, const CleanupFeature& cleanup,
                                           HelperFeature& helper, const MapToolsFeature& mapTools,
                                           const FeatureServices& services, ApplicationsCommands commands,
                                           QWidget* parent)
    : QDialog(parent),
      applications_(applications),
      cleanup_(cleanup),
      helper_(helper),
      mapTools_(mapTools),
      services_(services),
      commands_(std::move(commands)) {
    setObjectName(QStringLiteral("uninstallReviewSheet"));
    setWindowTitle(QCoreApplication::translate("Applications", "Review Uninstall"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(600, 480);
    resize(680, 640);
    // The footer creates the content layout and the buttons. The raw pointers taken from it below
    // have no value before this, so nothing that uses them, refresh() included, may run earlier in
    // the constructor.
    footer_.emplace(this,
                    SheetFooter::Titles{QCoreApplication::translate("Applications", "Put Back"),
                                        QCoreApplication::translate("Applications", "Cancel"),
                                        QCoreApplication::translate("Applications", "Move to Trash"),
                                        QCoreApplication::translate("Applications", "Stop"),
                                        QCoreApplication::translate("Applications", "Done")},
                    QStringLiteral("moveToTrash"), SheetFooter::PutBack::first);
    contentLayout_ = footer_->content();
    putBack_ = footer_->putBack();
    cancel_ = footer_->cancel();
    move_ = footer_->main();
    stop_ = footer_->stop();
    done_ = footer_->done();
    putBack_->setToolTip(QCoreApplication::translate(
        "Applications", "Move everything this uninstall put in the Trash back where it was"));
    stop_->setToolTip(QCoreApplication::translate(
        "Applications", "Stop after the current item. What's done stays done, and Put Back still works for it."));

    // Cancel and Done ask the model to drop the review and don't close the dialog themselves;
    // refresh() closes it once it finds no review.
    connect(cancel_, &QPushButton::clicked, this, [this] { applications_.closeUninstallReview(); });
    connect(done_, &QPushButton::clicked, this, [this] { applications_.closeUninstallReview(); });
    // The commands are looked up in commands_ at the click, and run() lets any of them be empty.
    connect(move_, &QPushButton::clicked, this, [this] { run(commands_.confirmUninstall); });
    connect(stop_, &QPushButton::clicked, this, [this] { run(commands_.stopUninstall); });
    connect(putBack_, &QPushButton::clicked, this, [this] { run(commands_.putBackUninstall); });

    // These signals announce changes in what context() and the presenter read. They can share one
    // slot because refresh() reads the whole state again and needs no argument telling what
    // changed.
    connect(&applications_, &ApplicationsFeature::uninstallReviewChanged, this, &UninstallReviewSheet::refresh);
    connect(&cleanup_, &CleanupFeature::runningAppsChanged, this, &UninstallReviewSheet::refresh);
    connect(&mapTools_, &MapToolsFeature::sizeModeChanged, this, &UninstallReviewSheet::refresh);
    connect(&cleanup_, &CleanupFeature::isPuttingBackChanged, this, &UninstallReviewSheet::refresh);
    connect(&helper_, &HelperFeature::helperStateChanged, this, &UninstallReviewSheet::refresh);
    // Fills the first page. It comes last because it uses the content layout, the buttons and the
    // connected features' state.
    refresh();
}

UninstallSheetContext UninstallReviewSheet::context() const {
    UninstallSheetContext context;
    context.mode = mapTools_.sizeMode();
    context.hasHelper = services_.privilegedHelper().has_value();
    context.helper = helper_.helperState();
    context.isPuttingBack = cleanup_.isPuttingBack();
    context.appName = programName();
    // A pointer into the environment, not a copy: the services must outlive any use of the
    // returned context, and sameRowInputs() compares this address.
    context.context = &services_.environment().places.context;
    const auto& review = applications_.uninstallReview();
    // Without an app as the subject, for instance when just leftovers are reviewed, there is
    // nothing to quit and both flags keep their defaults.
    if (review && review->subject.app) {
        // By identifier from the running applications the model keeps, else by path from the
        // application's processes (read at most once a second): an AppImage's process is named by
        // its file, not by the application's identifier.
        const auto& running = cleanup_.runningApps();
        for (const auto& id : review->subject.app->allBundleIDs())
            if (running.contains(id)) context.isOpen = true;
        if (!context.isOpen) context.isOpen = !applications_.reviewedAppInstances(services_).empty();
        // The model is asked about force quitting only for an open app; the short circuit spares
        // the question otherwise.
        context.canForceQuit = context.isOpen && applications_.canForceQuitReviewedApp(services_);
    }
    return context;
}

bool UninstallReviewSheet::isRunning() const {
    const auto& review = applications_.uninstallReview();
    // No open review counts as not running, so reject() and closeEvent() then let the dialog
    // close.
    return review && review->isRunning();
}

void UninstallReviewSheet::refresh() {
    const auto& review = applications_.uninstallReview();
    if (!review) {
        // A review the model dropped closes the sheet.
        if (isVisible()) QDialog::reject();
        return;
    }
    // One snapshot serves both the page and the bar, so the two can't disagree about, say, whether
    // the app is open.
    const auto context = this->context();
    rebuild(*review, context);
    refreshBar(*review, context);
}

QWidget* UninstallReviewSheet::makeHeader(const UninstallHeaderText& header, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("uninstallHeader"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    // Both branches fill a 48 by 48 place at the top left, so the texts start at the same position
    // with or without an icon file.
    if (header.iconPath) {
        layout->addWidget(new FileIcon(*header.iconPath, 48, box), 0, Qt::AlignTop);
    } else {
        auto* symbol = symbolLabel("app.dashed", box, 36);
        symbol->setFixedSize(48, 48);
        symbol->setAlignment(Qt::AlignCenter);
        layout->addWidget(symbol, 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout();
    texts->setSpacing(6);
    auto* title = headingLabel(qtext(header.title), 1.35, box);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setWordWrap(true);
    texts->addWidget(title);
    int index = 0;
    for (const auto& fact : header.facts) {
        // A fact without a symbol is a plain label, and one with a symbol is whatever symbolLine()
        // makes. The cast gives both branches one type; the wrapping below is then applied to
        // those that are labels.
        QWidget* line = fact.symbol.empty() ? static_cast<QWidget*>(new QLabel(qtext(fact.text), box))
                                            : symbolLine(fact.symbol, qtext(fact.text), fact.secondary, box);
        if (auto* label = qobject_cast<QLabel*>(line)) {
            label->setWordWrap(true);
            if (fact.secondary) makeSecondary(label);
        }
        // Names count by position, "fact0", "fact1" and so on, so they shift when an earlier fact
        // appears or goes.
        line->setObjectName(QStringLiteral("fact%1").arg(index++));
        texts->addWidget(line);
    }
    layout->addLayout(texts, 1);
    return box;
}

QWidget* UninstallReviewSheet::makeList(const UninstallListText& list, QWidget* parent) {
    auto* form = new FormView(parent);
    form->setObjectName(QStringLiteral("uninstallList"));
    // makeRows() appends to lists_, so the lists must start empty here, or they would still hold
    // views of an earlier page.
    lists_.clear();
    leftoverLists_.clear();
    appRows_ = nullptr;
    openApp_ = nullptr;
    // The optional is read without a check because rebuild() calls this for a ready review the
    // model holds.
    const auto& review = *applications_.uninstallReview();
    const auto context = this->context();

    // The app's section is built before the leftovers', which is what puts its list first in
    // lists_.
    if (list.app) {
        auto* section =
            new FormSection(QCoreApplication::translate("Applications", "The App"), QString(), form->body());
        section->setObjectName(QStringLiteral("appSection"));
        appRows_ = makeRows(section, {*list.app});
        appRows_->setAccessibleName(QCoreApplication::translate("Applications", "The App"));
        // refreshRows() does not touch this row. When its title, note or buttons change, they
        // reach the screen through a newly built list.
        if (list.openApp) {
            auto* row = new LabeledRow(section);
            row->setObjectName(QStringLiteral("openAppRow"));
            row->setLeading(new FileIcon(review.subject.app->path, 20, row));
            row->setTitle(qtext(list.openApp->title));
            row->addNote(qtext(list.openApp->subtitle));
            auto* buttons = new QWidget(row);
            auto* buttonsLayout = new QHBoxLayout(buttons);
            buttonsLayout->setContentsMargins(0, 0, 0, 0);
            if (list.openApp->showsForceQuit) {
                auto* force = formButton(QCoreApplication::translate("Applications", "Force Quit…"), buttons);
                force->setObjectName(QStringLiteral("forceQuit"));
                // Force Quit asks for confirmation first, while Quit below runs its command
                // directly because the app can still offer to save.
                connect(force, &QPushButton::clicked, this, &UninstallReviewSheet::confirmForceQuit);
                buttonsLayout->addWidget(force);
            }
            auto* quit = formButton(qtext(list.openApp->quitTitle), buttons);
            quit->setObjectName(QStringLiteral("quitApp"));
            quit->setEnabled(list.openApp->quitEnabled);
            quit->setToolTip(QCoreApplication::translate("Applications", "Ask the app to quit, as Ctrl+Q does"));
            connect(quit, &QPushButton::clicked, this, [this] { run(commands_.quitReviewedApp); });
            buttonsLayout->addWidget(quit);
            row->setValue(buttons);
            section->addRow(row);
            openApp_ = row;
        }
        form->addSection(section);
    }
    for (const auto& text : list.sections) {
        auto* section = new FormSection(qtext(text.title), qtext(text.note), form->body());
        section->setObjectName(QStringLiteral("section%1").arg(static_cast<int>(text.section)));
        std::vector<CheckRowText> rows;
        rows.reserve(text.members.size());
        // Members are indexes into the review's leftovers, and row i shows member i: members {4,
        // 7} make row 0 from leftovers[4] and row 1 from leftovers[7].
        for (const auto index : text.members) rows.push_back(S::leftoverRow(review, review.leftovers[index], context));
        auto* view = makeRows(section, std::move(rows));
        view->setAccessibleName(qtext(text.title));
        // Keeps a copy of the members beside the view, so refreshRows() can find the leftover
        // behind a row without searching by path.
        leftoverLists_.emplace_back(view, text.members);
        form->addSection(section);
    }
    if (list.helper) {
        auto* section = new FormSection(QCoreApplication::translate("Applications", "Needs an Administrator"),
                                        QString(), form->body());
        section->setObjectName(QStringLiteral("helperSection"));
        auto* box = new QWidget(section);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(12, 8, 12, 8);
        boxLayout->addWidget(secondaryLine(qtext(list.helper->text), box, "helperText"));
        // The explanation can stand alone: the button and the setup error are added only when the
        // presenter supplies them. A later change of the helper's state arrives through refresh().
        if (list.helper->buttonTitle) {
            auto* button = formButton(qtext(*list.helper->buttonTitle), box);
            button->setObjectName(QStringLiteral("setUpHelper"));
            button->setEnabled(list.helper->buttonEnabled);
            connect(button, &QPushButton::clicked, this, [this] { helper_.setUpHelper(); });
            boxLayout->addWidget(button, 0, Qt::AlignRight);
        }
        if (list.helper->setupError)
            boxLayout->addWidget(symbolLine("exclamationmark.triangle", qtext(*list.helper->setupError), true, box));
        section->addRow(box);
        form->addSection(section);
    }
    if (list.nothingElse) {
        auto* section = new FormSection(QString(), QString(), form->body());
        section->setObjectName(QStringLiteral("nothingElse"));
        auto* label = secondaryLine(qtext(*list.nothingElse), section, "nothingElseText");
        label->setContentsMargins(12, 8, 12, 8);
        section->addRow(label);
        form->addSection(section);
    }
    // Records what the rows were just made from. Without it the next refreshRows() would compare
    // with the inputs of an earlier list and could keep rows that are out of date or redo rows
    // that are not.
    rowInputs_ = RowInputs{review.leftovers, review.problems, review.helperCanVouch,
                           review.identity,  context.mode,    context.context};
    return form;
}

CheckRowsView* UninstallReviewSheet::makeRows(FormSection* section, std::vector<CheckRowText> rows) {
    auto* view = new CheckRowsView(section);
    view->rowsModel()->reset(std::move(rows));
    // A ticked box is sent to the model as a set of one path. The model's choice decides what the
    // row shows: refreshRows() compares the row with it afterwards.
    connect(view, &CheckRowsView::choiceChanged, this,
            [this](const std::string& path, bool on) { applications_.setUninstallChoice({path}, on); });
    connect(view, &CheckRowsView::showRequested, this,
            [this](const std::string& path) { applications_.revealPaths(services_, {path}); });
    // The form section holds the view on screen; lists_ just refers to it for row(), so it must be
    // cleared whenever the page goes.
    lists_.push_back(view);
    section->addRow(view);
    return view;
}

UninstallReviewSheet::RowPlace UninstallReviewSheet::row(const std::string& path) const {
    // Searches list by list and takes the first match. A path that is in no list gives an empty
    // place with row -1, which tests as false.
    for (auto* view : lists_)
        if (const int at = view->rowsModel()->rowOf(path); at >= 0) return {view, at};
    return {};
}

bool UninstallReviewSheet::sameRowInputs(const UninstallReview& review, const UninstallSheetContext& context) const {
    // The cheap comparisons come first, so a changed size mode is noticed without comparing the
    // leftovers one by one. The choice is left out on purpose: refreshRows() checks that per row.
    return rowInputs_.mode == context.mode && rowInputs_.context == context.context &&
           rowInputs_.helperCanVouch == review.helperCanVouch && rowInputs_.identity == review.identity &&
           rowInputs_.problems == review.problems && rowInputs_.leftovers == review.leftovers;
}

void UninstallReviewSheet::refreshRows(const UninstallReview& review, const UninstallSheetContext& context) {
    // The app's list has a single row, so it is simply set again on each refresh, with no
    // comparison.
    if (appRows_ && review.subject.app) appRows_->rowsModel()->setRow(0, S::appRow(review, context));
    const bool all = !sameRowInputs(review, context);
    for (const auto& [view, members] : leftoverLists_) {
        CheckRowsModel* rows = view->rowsModel();
        for (std::size_t i = 0; i < members.size(); ++i) {
            // rebuild() comes here only when the new outline equals the one the lists were built
            // from, which keeps these indexes in step with the review's leftovers.
            const auto& leftover = review.leftovers[members[i]];
            const int at = static_cast<int>(i);
            // With members {4, 7} and unchanged inputs, unticking leftovers[7] takes its path out
            // of the choice. Row 0 still agrees with the review and is skipped; row 1 is on but no
            // longer chosen, so it alone is set again.
            if (all || rows->text(at).isOn != review.chosen.contains(leftover.path))
                rows->setRow(at, S::leftoverRow(review, leftover, context));
        }
    }
    // The copy of the leftovers and problems is made only when they changed, so a click on a
    // checkbox doesn't pay for it.
    if (all)
        rowInputs_ = RowInputs{review.leftovers, review.problems, review.helperCanVouch,
                               review.identity,  context.mode,    context.context};
}

void UninstallReviewSheet::rebuild(const UninstallReview& review, const UninstallSheetContext& context) {
    const PhaseKind phase = review.phase.kind;
    // The key names the page: another review or another phase makes another key and so a new page.
    // The branches below add what else should force one.
    std::string key = review.id + '\n' + std::to_string(static_cast<int>(phase));
    std::optional<UninstallHeaderText> header;
    std::optional<UninstallListText> outline;
    std::optional<UninstallResultText> result;
    if (phase == PhaseKind::checking || phase == PhaseKind::ready) {
        header = S::header(review, context);
        // A ready review's header is replaced by itself when only its texts change.
        if (phase == PhaseKind::checking) key += '\n' + headerKey(*header);
    }
    if (phase == PhaseKind::ready) {
        // The list's shape: its rows are updated in place while it stays.
        outline = S::outline(review, context);
        // The app's row is added to the list after the outline is made, so the key has to say
        // whether there is one.
        key += review.subject.app ? "\napp" : "";
    }
    if (phase == PhaseKind::finished && review.phase.report) {
        result = S::result(review, *review.phase.report);
        // A put back alters a finished page without changing its phase. The added "0" turns to "1"
        // and the summary follows, so the page is built again with the put back's section.
        key += '\n' + result->title + std::to_string(result->putBack.has_value());
        if (result->putBack) key += result->putBack->summary;
    }
    // Phases other than ready have no outline, and two empty optionals are equal, so for them the
    // key alone decides.
    if (key == built_ && content_ && outline == builtOutline_) {
        // Replaces just the header of a ready page, so the list below keeps its widgets and scroll
        // position while totals in the header change.
        if (header && header_ && headerKey(*header) != builtHeader_) {
            auto* made = makeHeader(*header, content_);
            // The layout hands back the old header's item, which is ours to delete.
            delete static_cast<QVBoxLayout*>(content_->layout())->replaceWidget(header_, made);
            // Replacing it in the layout leaves the old header a child of the page. It is hidden
            // and detached so that it isn't drawn over the new one until the event loop deletes
            // it.
            header_->hide();
            header_->setParent(nullptr);
            header_->deleteLater();
            header_ = made;
            builtHeader_ = headerKey(*header);
        }
        // Running and finished pages have no outline and stay as they are.
        if (outline) refreshRows(review, context);
        return;
    }
    built_ = key;
    builtOutline_ = outline;
    builtHeader_ = header ? headerKey(*header) : std::string();
    // The old header goes with the old page. Phases without a header must not leave this pointing
    // at it.
    header_ = nullptr;
    if (content_) {
        // Out of the sheet at once (a control inside may be sending the signal that got here).
        contentLayout_->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    // These point into the page just discarded. Clearing them keeps row() and rowLists() from
    // handing out views that are about to be deleted.
    lists_.clear();
    leftoverLists_.clear();
    appRows_ = nullptr;
    openApp_ = nullptr;
    content_ = new QWidget(this);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    switch (phase) {
        case PhaseKind::checking: {
            // The header was filled above for checking and ready, the two phases that read it
            // here.
            header_ = makeHeader(*header, content_);
            layout->addWidget(header_);
            layout->addWidget(sheetDivider(content_));
            auto* box = new QWidget(content_);
            auto* boxLayout = new QVBoxLayout(box);
            boxLayout->addStretch(1);
            auto* spinner = new QProgressBar(box);
            // An empty range makes the bar a busy indicator, since the check has no known length.
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setMaximumWidth(200);
            spinner->setAccessibleName(
                QCoreApplication::translate("Applications", "Finding everything it keeps, and checking each item…"));
            auto* label = new QLabel(
                QCoreApplication::translate("Applications", "Finding everything it keeps, and checking each item…"),
                box);
            label->setObjectName(QStringLiteral("checkingLabel"));
            boxLayout->addWidget(spinner, 0, Qt::AlignHCenter);
            boxLayout->addWidget(label, 0, Qt::AlignHCenter);
            boxLayout->addStretch(1);
            layout->addWidget(box, 1);
            break;
        }
        case PhaseKind::ready: {
            header_ = makeHeader(*header, content_);
            layout->addWidget(header_);
            layout->addWidget(sheetDivider(content_));
            // The app's row goes into a copy. The outline kept for comparison thus stays free of
            // its text and checkbox, and ticking the app doesn't rebuild the list.
            UninstallListText list = *outline;
            if (review.subject.app) list.app = S::appRow(review, context);
            layout->addWidget(makeList(list, content_), 1);
            break;
        }
        case PhaseKind::running:
            layout->addWidget(new UninstallRunningView(applications_, services_, review.subject.name, content_), 1);
            break;
        case PhaseKind::finished:
            // A finished phase without a report leaves the page empty; the buttons still come from
            // refreshBar().
            if (result) layout->addWidget(new UninstallResultView(*result, content_), 1);
            break;
    }
    contentLayout_->addWidget(content_);
}

void UninstallReviewSheet::refreshBar(const UninstallReview& review, const UninstallSheetContext& context) {
    const auto bar = S::bar(review, context);
    using Status = UninstallBarState::Status;
    // Waiting, failed and none have a direct counterpart in the footer; any other status is shown
    // as plain text.
    footer_->showStatus(bar.status == Status::authorizing ? SheetFooter::Status::waiting
                        : bar.status == Status::error     ? SheetFooter::Status::failed
                        : bar.status == Status::none      ? SheetFooter::Status::none
                                                          : SheetFooter::Status::text,
                        qtext(bar.statusText));
    cancel_->setVisible(bar.showsCancel);
    move_->setVisible(bar.showsMove);
    // An empty title leaves the last text on the button instead of blanking it.
    if (!bar.moveTitle.empty()) move_->setText(qtext(bar.moveTitle));
    move_->setEnabled(bar.moveEnabled);
    // Enter triggers the move only while the button is both shown and enabled; Done takes over as
    // the default below when it is shown.
    move_->setDefault(bar.showsMove && bar.moveEnabled);
    stop_->setVisible(bar.showsStop);
    putBack_->setVisible(bar.showsPutBack);
    putBack_->setText(qtext(bar.putBackTitle));
    putBack_->setEnabled(bar.putBackEnabled);
    done_->setVisible(bar.showsDone);
    done_->setDefault(bar.showsDone);
}

void UninstallReviewSheet::confirmForceQuit() {
    const auto& review = applications_.uninstallReview();
    // One question at a time: confirmation_ is a QPointer and becomes null by itself when the
    // closed box is deleted, after which the question can be asked again.
    if (!review || confirmation_) return;
    const QString name = qtext(review->subject.name);
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("forceQuitConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(QCoreApplication::translate("Applications", "Force Quit %1?").arg(name));
    box->setInformativeText(
        QCoreApplication::translate("Applications", "Unsaved changes in %1 will be lost.").arg(name));
    auto* force =
        box->addButton(QCoreApplication::translate("Applications", "Force Quit"), QMessageBox::DestructiveRole);
    force->setObjectName(QStringLiteral("confirmForceQuit"));
    auto* cancel = box->addButton(QCoreApplication::translate("Applications", "Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelForceQuit"));
    // Cancel answers both Enter and Escape, so losing unsaved changes takes a deliberate choice of
    // the other button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Acts on the review the model holds at the click, not on the name shown in the box.
    connect(force, &QPushButton::clicked, this, [this] { applications_.forceQuitReviewedApp(services_); });
    confirmation_ = box;
    // open() returns at once instead of waiting for an answer, so the sheet keeps refreshing
    // behind the box and the answer arrives through the connection above.
    box->open();
}

void UninstallReviewSheet::reject() {
    // Escape: Stop while running, otherwise Cancel (or Done once finished).
    if (isRunning()) {
        run(commands_.stopUninstall);
        return;
    }
    // The model decides: if it still holds the review after this call, the dialog stays open. The
    // qualified call below avoids calling this method again.
    applications_.closeUninstallReview();
    if (!applications_.uninstallReview()) QDialog::reject();
}

void UninstallReviewSheet::closeEvent(QCloseEvent* event) {
    // Closing the window during a run is refused and does not stop the run, unlike Escape.
    // Otherwise QDialog's handler calls reject(), so the window's close button also closes the
    // review in the model.
    if (isRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace app

#include "moc_UninstallReviewSheet.cpp"
