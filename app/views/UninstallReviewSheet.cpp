/*
 * Shows one uninstall review from checking through choosing and running to its result. The sheet
 * keeps no review of its own: buttons and rows call the model, the model's signals run refresh,
 * and the presenter turns the review into plain texts that the widgets display. Each refresh
 * compares a key of the content's shape with the one already built, and either updates the widgets
 * in place or replaces the whole content. Long lists are filled in batches from the event loop,
 * with a generation number that stops batches meant for an older list. Closing goes through the
 * model too, so the sheet goes away once the model has dropped the review.
 */
#include "app/views/UninstallReviewSheet.h"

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

#include "app/model/AppAppearance.h"
#include "app/model/ApplicationsFeature.h"
#include "app/model/CleanupFeature.h"
#include "app/model/HelperFeature.h"
#include "app/model/MapToolsFeature.h"
#include "app/views/ApplicationsView.h"
#include "app/views/CleanupResultView.h"
#include "app/views/FormKit.h"
#include "app/views/Symbols.h"
#include "app/views/ViewFactories.h"

namespace app {

namespace {

using PhaseKind = UninstallReview::Phase::Kind;
using S = UninstallSheetPresenter;

QFrame* sheetDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

QLabel* secondaryLine(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    // The object name is optional, since not every line has to be found by name later.
    if (name) label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    makeSecondary(label);
    return label;
}

/// Greys a label as a disabled one looks, while it stays enabled (it keeps its context menu).
void greyed(QLabel* label, bool grey, bool secondary) {
    // Starts from the application's default palette and not from the label's own, so that repeated
    // calls do not build on an earlier grey and a label can return to its normal colour. The
    // colour is then set for all colour groups, which is what lets an enabled label look disabled.
    QPalette palette = QPalette();
    const QColor colour = grey        ? palette.color(QPalette::Disabled, QPalette::WindowText)
                          : secondary ? palette.color(QPalette::PlaceholderText)
                                      : palette.color(QPalette::WindowText);
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

std::string programName() {
    const std::string name = appDisplayName();
    // Falls back to the name Qt holds for the application when the display name is empty, so texts
    // that mention the program are not left with a gap.
    return name.empty() ? QCoreApplication::applicationName().toStdString() : name;
}

/// The title, facts and icon of the header as one text, to build it again only when it changes.
std::string headerKey(const UninstallHeaderText& header) {
    // A missing icon is written as "-" so that it still takes its own line. A header titled "Foo"
    // without an icon and with one fact, symbol "lock" and text "Locked", gives the lines "Foo",
    // "-" and "lock:Locked".
    std::string key = header.title + '\n' + header.iconPath.value_or("-");
    for (const auto& fact : header.facts) key += '\n' + fact.symbol + ':' + fact.text;
    return key;
}

}  // namespace

// ---- CheckRow ----

CheckRow::CheckRow(const CheckRowText& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("checkRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(8);
    check_ = new QCheckBox(this);
    check_->setObjectName(QStringLiteral("choice"));
    layout->addWidget(check_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // The styles are made once: a review can list thousands of rows.
    static const QFont pathFont = [this] {
        QLabel probe;
        makeMonospaced(&probe);
        return probe.font();
    }();
    static const QPalette secondary = [] {
        QLabel probe;
        makeSecondary(&probe);
        return probe.palette();
    }();
    title_ = new QLabel(this);
    path_ = new ElidedLabel(QString(), this);
    path_->setObjectName(QStringLiteral("path"));
    path_->setFont(pathFont);
    path_->setPalette(secondary);
    detail_ = new ElidedLabel(QString(), this);
    detail_->setObjectName(QStringLiteral("detail"));
    detail_->setPalette(secondary);
    texts->addWidget(title_);
    texts->addWidget(path_);
    texts->addWidget(detail_);
    layout->addLayout(texts, 1);
    layout->addSpacing(12);
    value_ = new SizeText(text.value, this);
    layout->addWidget(value_, 0, Qt::AlignTop);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is opened with popup, which returns at once, and deletes itself on closing. The id
    // is read from text_ when the action is triggered, so it is the one the row holds at that
    // moment.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("checkRowMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        connect(menu->addAction(QStringLiteral("Show in Files")), &QAction::triggered, this,
                [this] { Q_EMIT showRequested(text_.id); });
        menu->popup(mapToGlobal(position));
    });
    // Listens to clicked, which Qt emits for the user's clicks but not for setChecked, so updates
    // coming from the model do not come back here as new choices.
    connect(check_, &QCheckBox::clicked, this, [this](bool on) {
        // The model may answer during this call by refreshing the sheet, which runs setText and
        // updates text_. The comparison below therefore sees the model's answer: if the choice was
        // taken the two agree, and if not the box goes back to the old value.
        Q_EMIT choiceChanged(text_.id, on);
        // Outside a ready review the model keeps its choice: the box shows it again.
        if (check_->isChecked() != text_.isOn) {
            const QSignalBlocker blocker(check_);
            check_->setChecked(text_.isOn);
        }
    });
    text_.id = "\n";  // differs from every real text, so that setText draws everything
    setText(text);
}

void CheckRow::setText(const CheckRowText& text) {
    // Returning early on equal text keeps a refresh cheap, as each refresh of an unchanged list
    // calls this for all rows made so far.
    if (text == text_) return;
    // True only for the call from the constructor, while text_ still holds the marker id. Later
    // calls touch just the widgets whose part of the text changed.
    const bool all = text_.id == "\n";
    if (all || text.label != text_.label) check_->setAccessibleName(qtext(text.label));
    if (all || text.isOn != text_.isOn) {
        const QSignalBlocker blocker(check_);
        check_->setChecked(text.isOn);
    }
    // New widgets start enabled and in their normal colours, so the first call has work here only
    // for a disabled row. Later calls act when the state flips, in either direction. The row
    // itself stays enabled, and with it its context menu.
    if ((all && !text.enabled) || (!all && text.enabled != text_.enabled)) {
        check_->setEnabled(text.enabled);
        greyed(title_, !text.enabled, false);
        greyed(path_, !text.enabled, true);
        greyed(detail_, !text.enabled, true);
    }
    if (all || text.title != text_.title) title_->setText(qtext(text.title));
    if (all || text.path != text_.path) path_->setFullText(qtext(text.path));
    if (all || text.detail != text_.detail) {
        detail_->setFullText(qtext(text.detail));
        detail_->setVisible(!text.detail.empty());
    }
    if (all || text.value != text_.value) value_->setSize(text.value);
    if (all || text.valueTooltip != text_.valueTooltip) value_->setToolTip(qtext(text.valueTooltip));
    // Stored last, because each comparison above needs the previous text.
    text_ = text;
}

// ---- the running and result views ----

UninstallRunningView::UninstallRunningView(AppModel& model, std::string name, QWidget* parent)
    : QWidget(parent), model_(model), name_(std::move(name)) {
    setObjectName(QStringLiteral("uninstallRunning"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    title_ = headingLabel(QString(), 1.35, this);
    bar_ = new QProgressBar(this);
    // The bar counts in thousandths, which moves more smoothly than whole percents on a long
    // uninstall. The range has to match the factor used in refresh.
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
    // The view follows the progress signal by itself. The sheet's key for the running phase holds
    // only the review's id and the phase, so progress never makes the sheet rebuild this view.
    connect(&model_.applications(), &ApplicationsFeature::uninstallProgressChanged, this,
            &UninstallRunningView::refresh);
    refresh();
}

void UninstallRunningView::refresh() {
    shown_ = S::running(name_, model_.applications().uninstallProgress(), &model_.environment().places.context);
    title_->setText(qtext(shown_.title));
    // The fraction is cut down to whole thousandths: 0.4567 becomes 456, and 1.0 fills the bar at
    // 1000.
    bar_->setValue(static_cast<int>(shown_.fraction * 1000));
    bar_->setFormat(qtext(shown_.label));
    bar_->setAccessibleName(qtext(shown_.label));
    value_->setText(qtext(shown_.valueLabel));
    // The line is hidden while no path is known, and its text is emptied as well so that an old
    // path does not remain in it.
    path_->setVisible(shown_.path.has_value());
    path_->setFullText(qtext(shown_.path.value_or("")));
}

// Draws the result text once and connects to nothing in the model. When the result's title or its
// put-back summary changes, the sheet's key changes and a new view takes the place of this one.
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
    // Each section is added only when it has something to show, so an uninstall without Flatpak
    // commands, for example, has no empty heading. The order here is the order on screen: put
    // back, commands, moved items, then what was left alone.
    if (text.putBack) form->addSection(new PutBackSection(*text.putBack, form->body()));
    if (!text.commands.empty()) {
        auto* section = new FormSection(QStringLiteral("Removed by Flatpak"), QString(), form->body());
        for (const auto& command : text.commands) section->addRow(new CommandResultRow(command, section));
        form->addSection(section);
    }
    if (!text.moved.empty()) {
        auto* section = new FormSection(QStringLiteral("Moved to the Trash"), QString(), form->body());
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
    layout->addWidget(form, 1);
}

// ---- the sheet ----

UninstallReviewSheet::UninstallReviewSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("uninstallReviewSheet"));
    setWindowTitle(QStringLiteral("Review Uninstall"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(600, 480);
    resize(680, 640);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The changing content has a layout of its own above the divider, so that rebuild can swap it
    // while the button bar stays in place with its connections.
    contentLayout_ = new QVBoxLayout();
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(contentLayout_, 1);
    layout->addWidget(sheetDivider(this));

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("buttonBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 16, 16, 16);
    statusBox_ = new QWidget(bar);
    auto* statusLayout = new QHBoxLayout(statusBox_);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusSpinner_ = new QProgressBar(statusBox_);
    // A range from 0 to 0 turns the bar into a busy indicator, which suits waiting whose length is
    // unknown.
    statusSpinner_->setRange(0, 0);
    statusSpinner_->setFixedWidth(48);
    statusSpinner_->setTextVisible(false);
    statusSpinner_->setAccessibleName(QString());
    statusIcon_ = symbolLabel("exclamationmark.triangle", statusBox_);
    statusText_ = new QLabel(statusBox_);
    statusText_->setObjectName(QStringLiteral("status"));
    statusText_->setWordWrap(true);
    // Limits the status to about two lines so that a long message cannot push the bar up into the
    // content: with a line spacing of 17 pixels the limit is 36.
    statusText_->setMaximumHeight(statusText_->fontMetrics().lineSpacing() * 2 + 2);
    makeSecondary(statusText_);
    statusLayout->addWidget(statusSpinner_);
    statusLayout->addWidget(statusIcon_);
    statusLayout->addWidget(statusText_, 1);
    putBack_ = formButton(QStringLiteral("Put Back"), bar);
    putBack_->setObjectName(QStringLiteral("putBack"));
    putBack_->setToolTip(QStringLiteral("Move everything this uninstall put in the Trash back where it was"));
    cancel_ = formButton(QStringLiteral("Cancel"), bar);
    cancel_->setObjectName(QStringLiteral("cancel"));
    move_ = formButton(QStringLiteral("Move to Trash"), bar);
    move_->setObjectName(QStringLiteral("moveToTrash"));
    stop_ = formButton(QStringLiteral("Stop"), bar);
    stop_->setObjectName(QStringLiteral("stop"));
    stop_->setToolTip(
        QStringLiteral("Stop after the current item. What's done stays done, and Put Back still works for it."));
    done_ = formButton(QStringLiteral("Done"), bar);
    done_->setObjectName(QStringLiteral("done"));
    barLayout->addWidget(putBack_);
    barLayout->addWidget(statusBox_, 1);
    barLayout->addWidget(cancel_);
    barLayout->addWidget(move_);
    barLayout->addWidget(stop_);
    barLayout->addWidget(done_);
    layout->addWidget(bar);

    auto& applications = model_.applications();
    // The buttons only ask the model to act and do not touch the sheet. What they cause is shown
    // when the model's signals reach refresh, which keeps the bar and the content in step with the
    // review.
    connect(cancel_, &QPushButton::clicked, this, [this] { model_.applications().closeUninstallReview(); });
    connect(done_, &QPushButton::clicked, this, [this] { model_.applications().closeUninstallReview(); });
    connect(move_, &QPushButton::clicked, this, [this] { model_.applications().confirmUninstall(model_); });
    connect(stop_, &QPushButton::clicked, this, [this] { model_.applications().stopUninstall(model_); });
    connect(putBack_, &QPushButton::clicked, this, [this] { model_.applications().putBackUninstall(model_); });

    connect(&applications, &ApplicationsFeature::uninstallReviewChanged, this, &UninstallReviewSheet::refresh);
    // These states live outside the review but still alter its texts or buttons: which
    // applications run, how sizes are counted and whether a put back is under way.
    for (auto signal : {&AppModel::runningAppsChanged, &AppModel::sizeModeChanged, &AppModel::isPuttingBackChanged})
        connect(&model_, signal, this, &UninstallReviewSheet::refresh);
    connect(&model_.helper(), &HelperFeature::helperStateChanged, this, &UninstallReviewSheet::refresh);
    // Fills the sheet before it is first shown. Without a review this does nothing, as the sheet
    // is not visible yet and so has nothing to close.
    refresh();
}

UninstallSheetContext UninstallReviewSheet::context() const {
    // Gathers what the presenter needs besides the review, read afresh on each refresh. The path
    // context is passed as a pointer into the model's environment, so the result is meant for use
    // at once and must not outlive the model.
    UninstallSheetContext context;
    context.mode = model_.mapTools().sizeMode();
    context.hasHelper = model_.privilegedHelper().has_value();
    context.helper = model_.helper().helperState();
    context.isPuttingBack = model_.cleanup().isPuttingBack();
    context.appName = programName();
    context.context = &model_.environment().places.context;
    const auto& review = model_.applications().uninstallReview();
    // Only a review with an app can be open or offer a force quit; for others both stay at their
    // defaults. One running id out of all the app's bundle ids is enough to count it as open, and
    // the model is asked about force quitting only in that case.
    if (review && review->subject.app) {
        // From the running applications the model keeps: nothing is read from the system here.
        const auto& running = model_.cleanup().runningApps();
        for (const auto& id : review->subject.app->allBundleIDs())
            if (running.contains(id)) context.isOpen = true;
        context.canForceQuit = context.isOpen && model_.applications().canForceQuitReviewedApp(model_);
    }
    return context;
}

bool UninstallReviewSheet::isRunning() const {
    const auto& review = model_.applications().uninstallReview();
    return review && review->isRunning();
}

void UninstallReviewSheet::refresh() {
    const auto& review = model_.applications().uninstallReview();
    if (!review) {
        // A review the model dropped closes the sheet.
        if (isVisible()) QDialog::reject();
        return;
    }
    // One context serves both steps, so the content and the button bar describe the same moment.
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
    // Both branches fill a 48 pixel square, so the title starts at the same place with or without
    // a file icon.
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
        QWidget* line = fact.symbol.empty() ? static_cast<QWidget*>(new QLabel(qtext(fact.text), box))
                                            : symbolLine(fact.symbol, qtext(fact.text), fact.secondary, box);
        // Only a line that is itself a label is styled here. A symbol line was already given the
        // secondary flag when it was made. Without word wrap a long fact would widen the sheet.
        if (auto* label = qobject_cast<QLabel*>(line)) {
            label->setWordWrap(true);
            if (fact.secondary) makeSecondary(label);
        }
        // Facts are named by position, "fact0", "fact1" and so on, so a name belongs to a place in
        // the header and not to a certain fact.
        line->setObjectName(QStringLiteral("fact%1").arg(index++));
        texts->addWidget(line);
    }
    layout->addLayout(texts, 1);
    return box;
}

QWidget* UninstallReviewSheet::makeList(const UninstallListText& list, QWidget* parent) {
    auto* form = new FormView(parent);
    form->setObjectName(QStringLiteral("uninstallList"));
    // The map must hold only rows of the list being built, since it is used both to update rows by
    // id and to count how many have been made.
    rows_.clear();
    openApp_ = nullptr;
    // The first rows are made now; the rest follow in batches once the sheet has been drawn, so
    // that a review of thousands of files opens at once.
    std::vector<std::pair<QPointer<FormSection>, CheckRowText>> later;
    auto addRow = [this, &later](FormSection* section, const CheckRowText& text) {
        // Once one row has been put off, the sum can only grow, so all rows after it are put off
        // too. That keeps the rows of a section in order, because later batches append to its end.
        if (rows_.size() + later.size() >= firstRows) {
            later.emplace_back(section, text);
            return;
        }
        makeRow(section, text);
    };

    if (list.app) {
        auto* section = new FormSection(QStringLiteral("The App"), QString(), form->body());
        section->setObjectName(QStringLiteral("appSection"));
        addRow(section, *list.app);
        if (list.openApp) {
            auto* row = new LabeledRow(section);
            row->setObjectName(QStringLiteral("openAppRow"));
            // A review is certain to exist here: the list is built only by rebuild, which refresh
            // calls after checking for one.
            const auto& review = *model_.applications().uninstallReview();
            row->setLeading(new FileIcon(review.subject.app->path, 20, row));
            row->setTitle(qtext(list.openApp->title));
            row->addNote(qtext(list.openApp->subtitle));
            auto* buttons = new QWidget(row);
            auto* buttonsLayout = new QHBoxLayout(buttons);
            buttonsLayout->setContentsMargins(0, 0, 0, 0);
            if (list.openApp->showsForceQuit) {
                auto* force = formButton(QStringLiteral("Force Quit…"), buttons);
                force->setObjectName(QStringLiteral("forceQuit"));
                connect(force, &QPushButton::clicked, this, &UninstallReviewSheet::confirmForceQuit);
                buttonsLayout->addWidget(force);
            }
            auto* quit = formButton(qtext(list.openApp->quitTitle), buttons);
            quit->setObjectName(QStringLiteral("quitApp"));
            quit->setEnabled(list.openApp->quitEnabled);
            quit->setToolTip(QStringLiteral("Ask the app to quit, as Ctrl+Q does"));
            connect(quit, &QPushButton::clicked, this, [this] { model_.applications().quitReviewedApp(model_); });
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
        // The section is added to the form even when all its rows are put off. Its place among the
        // others is thus fixed now, and later batches only fill it.
        for (const auto& row : text.rows) addRow(section, row);
        form->addSection(section);
    }
    if (list.helper) {
        auto* section = new FormSection(QStringLiteral("Needs an Administrator"), QString(), form->body());
        section->setObjectName(QStringLiteral("helperSection"));
        auto* box = new QWidget(section);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(12, 8, 12, 8);
        boxLayout->addWidget(secondaryLine(qtext(list.helper->text), box, "helperText"));
        if (list.helper->buttonTitle) {
            auto* button = formButton(qtext(*list.helper->buttonTitle), box);
            button->setObjectName(QStringLiteral("setUpHelper"));
            button->setEnabled(list.helper->buttonEnabled);
            connect(button, &QPushButton::clicked, this, [this] { model_.helper().setUpHelper(); });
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
    // A short list is complete at this point and needs no timer. Otherwise the waiting rows move
    // into shared storage, because the local vector is gone by the time the first batch runs.
    if (!later.empty()) {
        // A fresh number for this list. The batches keep their copy and compare it with the
        // member, which moves on whenever the content is rebuilt.
        const int generation = ++generation_;
        auto pending = std::make_shared<std::vector<std::pair<QPointer<FormSection>, CheckRowText>>>(std::move(later));
        auto next = std::make_shared<std::function<void(std::size_t)>>();
        *next = [this, generation, pending, next](std::size_t from) {
            // The list these rows belong to has been replaced, so the chain ends here. Going on
            // would put rows of the old list into rows_, where the new list's rows are looked up.
            if (generation != generation_) return;
            // The last batch may be short. If batchRows were 50 and 120 rows waited, the batches
            // would cover 0 to 50, 50 to 100 and 100 to 120, and then no further timer is set.
            const std::size_t to = std::min(pending->size(), from + batchRows);
            for (std::size_t i = from; i < to; ++i)
                if ((*pending)[i].first) makeRow((*pending)[i].first, (*pending)[i].second);
            // Rows made later show the model's current review.
            refresh();
            // A timer of zero returns to the event loop between batches, so the sheet can draw and
            // take clicks meanwhile. With the sheet as the timer's context, no batch fires after
            // the sheet is destroyed. If the refresh above rebuilt the content, the next batch
            // stops at its generation check.
            if (to < pending->size()) QTimer::singleShot(0, this, [next, to] { (*next)(to); });
        };
        QTimer::singleShot(0, this, [next] { (*next)(0); });
    }
    return form;
}

// Used both for the first rows and for the batches. The row reports only its id, and the
// connections hand that id to the model, so a click acts on the current review and not on the text
// the row was made from.
void UninstallReviewSheet::makeRow(FormSection* section, const CheckRowText& text) {
    auto* row = new CheckRow(text, section);
    connect(row, &CheckRow::choiceChanged, this,
            [this](const std::string& path, bool on) { model_.applications().setUninstallChoice({path}, on); });
    connect(row, &CheckRow::showRequested, this,
            [this](const std::string& path) { model_.applications().revealPaths(model_, {path}); });
    // Registers the row under its id so that rebuild can find it and update it in place. An id
    // that came twice would leave only the later row reachable.
    rows_[text.id] = row;
    section->addRow(row);
}

void UninstallReviewSheet::rebuild(const UninstallReview& review, const UninstallSheetContext& context) {
    const PhaseKind phase = review.phase.kind;
    // The key describes what would need new widgets. Another review or another phase always
    // changes it; the parts added below depend on the phase. In the ready phase, a review "r1"
    // with a section "Caches" and rows "/a" and "/b" gives "r1", the phase number, "#Caches", "/a"
    // and "/b" on separate lines.
    std::string key = review.id + '\n' + std::to_string(static_cast<int>(phase));
    std::optional<UninstallHeaderText> header;
    std::optional<UninstallListText> list;
    std::optional<UninstallResultText> result;
    if (phase == PhaseKind::checking || phase == PhaseKind::ready) {
        header = S::header(review, context);
        // A ready review's header is replaced by itself when only its texts change.
        if (phase == PhaseKind::checking) key += '\n' + headerKey(*header);
    }
    if (phase == PhaseKind::ready) {
        list = S::list(review, context, model_.environment().clock->now());
        // The list's shape: its rows are updated in place while it stays.
        for (const auto& section : list->sections) {
            key += "\n#" + section.title;
            // Only the ids go into the key. A changed choice, size or detail leaves it as it is
            // and reaches the row through setText, so ticking a box does not rebuild the list or
            // lose the scroll position.
            for (const auto& row : section.rows) key += '\n' + row.id;
        }
        if (list->openApp) {
            const auto& open = *list->openApp;
            // The row for an open app and the helper section have no update in place, so the texts
            // and states named here are put in the key and a change in them rebuilds the list.
            key += "\nopen:" + open.subtitle + open.quitTitle + (open.quitEnabled ? "1" : "0");
        }
        if (list->helper)
            key += "\nhelper:" + list->helper->text + list->helper->buttonTitle.value_or("") +
                   (list->helper->buttonEnabled ? "1" : "0") + list->helper->setupError.value_or("");
        key += list->app ? "\napp" : "";
    }
    if (phase == PhaseKind::finished && review.phase.report) {
        result = S::result(review, *review.phase.report);
        // Whether there is something to put back, and its summary, are part of the key, so the
        // result view is made anew after a put back changes them.
        key += '\n' + result->title + std::to_string(result->putBack.has_value());
        if (result->putBack) key += result->putBack->summary;
    }
    // Same shape as before, so the widgets stay. This is the usual way through when a choice or a
    // size changes.
    if (key == built_ && content_) {
        // In the ready phase the header is left out of the key, so its changes are caught here.
        // Replacing just the header spares the list below, which may hold thousands of rows.
        if (header && header_ && headerKey(*header) != builtHeader_) {
            auto* made = makeHeader(*header, content_);
            // The layout hands back the old header's item, which is ours to delete.
            delete static_cast<QVBoxLayout*>(content_->layout())->replaceWidget(header_, made);
            header_->hide();
            header_->setParent(nullptr);
            // The old header is hidden and detached now but destroyed only from the event loop, so
            // code still running in one of its widgets does not lose its object.
            header_->deleteLater();
            header_ = made;
            builtHeader_ = headerKey(*header);
        }
        // Only the rows made so far are updated; rows made later read the review then.
        if (list) {
            if (list->app)
                if (auto found = rows_.find(list->app->id); found != rows_.end()) found->second->setText(*list->app);
            // Rows still waiting for their batch are not in rows_ and are passed over here.
            for (const auto& section : list->sections)
                for (const auto& row : section.rows)
                    if (auto found = rows_.find(row.id); found != rows_.end()) found->second->setText(row);
        }
        return;
    }
    built_ = key;
    // Phases without a header store an empty text and leave header_ null, so the replacement above
    // cannot run for them.
    builtHeader_ = header ? headerKey(*header) : std::string();
    header_ = nullptr;
    // Stops batches still pending for the old list. It is needed here as well as in makeList,
    // because a new content without a list, or with a short one, would not move the number on.
    ++generation_;
    if (content_) {
        // Out of the sheet at once (a control inside may be sending the signal that got here).
        contentLayout_->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    // These pointers refer to widgets inside the content just detached, so they are dropped before
    // anything can look them up again.
    rows_.clear();
    openApp_ = nullptr;
    content_ = new QWidget(this);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    switch (phase) {
        case PhaseKind::checking: {
            // The header is certain to be set in this phase and in the ready phase, as both fill
            // it at the top of this method.
            header_ = makeHeader(*header, content_);
            layout->addWidget(header_);
            layout->addWidget(sheetDivider(content_));
            auto* box = new QWidget(content_);
            auto* boxLayout = new QVBoxLayout(box);
            boxLayout->addStretch(1);
            auto* spinner = new QProgressBar(box);
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setMaximumWidth(200);
            spinner->setAccessibleName(QStringLiteral("Finding everything it keeps, and checking each item…"));
            auto* label = new QLabel(QStringLiteral("Finding everything it keeps, and checking each item…"), box);
            label->setObjectName(QStringLiteral("checkingLabel"));
            boxLayout->addWidget(spinner, 0, Qt::AlignHCenter);
            boxLayout->addWidget(label, 0, Qt::AlignHCenter);
            boxLayout->addStretch(1);
            layout->addWidget(box, 1);
            break;
        }
        case PhaseKind::ready:
            header_ = makeHeader(*header, content_);
            layout->addWidget(header_);
            layout->addWidget(sheetDivider(content_));
            layout->addWidget(makeList(*list, content_), 1);
            break;
        case PhaseKind::running:
            layout->addWidget(new UninstallRunningView(model_, review.subject.name, content_), 1);
            break;
        case PhaseKind::finished:
            // A finished review without a report leaves the content empty. When the report arrives
            // it adds to the key, and the next refresh builds the result view.
            if (result) layout->addWidget(new UninstallResultView(*result, content_), 1);
            break;
    }
    // Added once it is complete, so the layout takes in the finished content in one step.
    contentLayout_->addWidget(content_);
}

void UninstallReviewSheet::refreshBar(const UninstallReview& review, const UninstallSheetContext& context) {
    // The presenter decides which buttons fit the phase; this method only applies its answer. It
    // runs after each rebuild or update in place, and the bar's widgets themselves are never
    // replaced.
    const auto bar = S::bar(review, context);
    using Status = UninstallBarState::Status;
    statusSpinner_->setVisible(bar.status == Status::authorizing);
    statusIcon_->setVisible(bar.status == Status::error);
    statusText_->setVisible(bar.status != Status::none);
    statusText_->setText(qtext(bar.statusText));
    cancel_->setVisible(bar.showsCancel);
    move_->setVisible(bar.showsMove);
    move_->setEnabled(bar.moveEnabled);
    // Enter presses the default button, so Move to Trash is the default only while it is both
    // shown and enabled. Done takes that role below when it is shown.
    move_->setDefault(bar.showsMove && bar.moveEnabled);
    stop_->setVisible(bar.showsStop);
    putBack_->setVisible(bar.showsPutBack);
    putBack_->setText(qtext(bar.putBackTitle));
    putBack_->setEnabled(bar.putBackEnabled);
    done_->setVisible(bar.showsDone);
    done_->setDefault(bar.showsDone);
}

void UninstallReviewSheet::confirmForceQuit() {
    const auto& review = model_.applications().uninstallReview();
    // A confirmation that is already recorded blocks a second one, so repeated clicks do not stack
    // message boxes.
    if (!review || confirmation_) return;
    // The name is copied out now, because the box stays open after this method returns and the
    // review may change in the meantime.
    const QString name = qtext(review->subject.name);
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("forceQuitConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Force Quit %1?").arg(name));
    box->setInformativeText(QStringLiteral("Unsaved changes in %1 will be lost.").arg(name));
    auto* force = box->addButton(QStringLiteral("Force Quit"), QMessageBox::DestructiveRole);
    force->setObjectName(QStringLiteral("confirmForceQuit"));
    auto* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelForceQuit"));
    // Cancel answers both Enter and Escape, so unsaved work is lost only after a deliberate press
    // of Force Quit.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(force, &QPushButton::clicked, this, [this] { model_.applications().forceQuitReviewedApp(model_); });
    confirmation_ = box;
    // Opens the box without waiting for an answer. The sheet keeps receiving the model's signals
    // while it is up, and the choice arrives through the connection above.
    box->open();
}

void UninstallReviewSheet::reject() {
    // Escape: Stop while running, otherwise Cancel (or Done once finished).
    if (isRunning()) {
        // The sheet stays open here: the stop request goes to the model, and the result is shown
        // when the review reaches its next phase.
        model_.applications().stopUninstall(model_);
        return;
    }
    model_.applications().closeUninstallReview();
    // The model has the last word. If it still holds the review, the sheet stays open; the base
    // class method is called so that this override does not call itself.
    if (!model_.applications().uninstallReview()) QDialog::reject();
}

void UninstallReviewSheet::closeEvent(QCloseEvent* event) {
    // Closing the window does nothing during a run, unlike Escape, which asks for a stop. Either
    // way the sheet stays until the run has ended.
    if (isRunning()) {
        event->ignore();
        return;
    }
    // For a visible dialog the base class calls reject, which is the override above, so the
    // window's close button drops the review just as Cancel does.
    QDialog::closeEvent(event);
}

}  // namespace app
