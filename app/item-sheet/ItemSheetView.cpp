/*
 * Builds the item sheet's widget and the dialog around it from state that lives in the features.
 * Signals from those features lead to refresh(), which drops an outdated confirmation, rebuilds
 * the upper area when the document, node or size mode has changed, and then updates buttons and
 * footer. Buttons that remove something go through ask(), which remembers the node with the
 * document's revision and opens a message box; only its confirm button starts the move. Closing
 * works by clearing the sheet in its feature: the dialog listens for that and then ends itself, so
 * a move in progress can hold it open.
 */
#include "app/item-sheet/ItemSheetView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/applications/ApplicationsFeature.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/AppCore.h"
#include "app/core/Appearance.h"
#include "app/core/FinderPathBar.h"
#include "app/core/FormKit.h"
#include "app/core/Labels.h"
#include "app/core/MapTools.h"
#include "app/core/Preview.h"
#include "app/core/ViewFactories.h"
#include "app/item-sheet/ItemPathList.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/item-sheet/ItemSheetParts.h"
#include "app/map/MapToolsFeature.h"
#include "app/map/PreviewPanel.h"
#include "app/scan/ScanFeature.h"
#include "support/Translation.h"

namespace app {

namespace {

QFrame* divider(QWidget* parent, Qt::Orientation orientation = Qt::Horizontal) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void setSecondary(QWidget* widget) {
    showAsSecondaryText(widget);
}

}  // namespace

// The features are held by reference and must outlive the view. cleanup and applications are used
// here just for their signals and aren't kept.
ItemSheetView::ItemSheetView(ItemSheetFeature& itemSheet, const ScanFeature& scan, MapToolsFeature& mapTools,
                             const CleanupFeature& cleanup, const ApplicationsFeature& applications, NodeActions& nodes,
                             const FeatureServices& services, VolumeLookup volumes, QWidget* parent)
    : QWidget(parent),
      itemSheet_(itemSheet),
      scan_(scan),
      mapTools_(mapTools),
      nodes_(nodes),
      services_(services),
      volumes_(std::move(volumes)) {
    setObjectName(QStringLiteral("itemSheet"));
    setMinimumSize(960, 660);
    // The sheet serves the previews asked for while it is up: the main window's host leaves them
    // to it.
    new PreviewHost(mapTools_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The item area has a layout of its own so that rebuildItemArea() can swap its single widget
    // without touching the divider and footer below. The stretch of 1 gives it the height the
    // footer doesn't need.
    itemLayout_ = new QVBoxLayout();
    itemLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(itemLayout_, 1);
    layout->addWidget(divider(this));

    // The footer: the status, then Done.
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto* progress = new QProgressBar(footer);
    // A range of 0 to 0 makes Qt draw a busy indicator without a percentage, since no progress
    // figure is known here.
    progress->setRange(0, 0);
    progress->setFixedWidth(60);
    progress->setMaximumHeight(10);
    progress->setTextVisible(false);
    progress_ = progress;
    statusIcon_ = new QLabel(footer);
    status_ = new QLabel(footer);
    status_->setObjectName(QStringLiteral("sheetStatus"));
    putBack_ = new QPushButton(QCoreApplication::translate("ItemSheet", "Put Back"), footer);
    putBack_->setObjectName(QStringLiteral("putBackButton"));
    putBack_->setToolTip(QCoreApplication::translate("ItemSheet", "Move it back where it was"));
    // Push buttons in a dialog are auto-default, so a focused one would take over Enter. Turning
    // that off here and on the other buttons leaves Done as the default.
    putBack_->setAutoDefault(false);
    connect(putBack_, &QPushButton::clicked, this, [this] { itemSheet_.putBackItemSheetMove(); });
    done_ = new QPushButton(QCoreApplication::translate("ItemSheet", "Done"), footer);
    done_->setObjectName(QStringLiteral("doneButton"));
    done_->setDefault(true);
    // This is the view's own close(), which clears the sheet in its feature and doesn't hide the
    // widget itself.
    connect(done_, &QPushButton::clicked, this, &ItemSheetView::close);
    row->addWidget(progress_);
    row->addWidget(statusIcon_);
    row->addWidget(status_);
    row->addWidget(putBack_);
    row->addStretch(1);
    row->addWidget(done_);
    layout->addWidget(footer);

    // These signals share one handler because refresh() compares with what is already shown: one
    // that changes neither document, node nor size mode updates button states and footer but keeps
    // the item area.
    connect(&scan_, &ScanFeature::documentChanged, this, &ItemSheetView::refresh);
    connect(&itemSheet_, &ItemSheetFeature::sheetChanged, this, &ItemSheetView::refresh);
    connect(&mapTools_, &MapToolsFeature::sizeModeChanged, this, &ItemSheetView::refresh);
    connect(&cleanup, &CleanupFeature::isPuttingBackChanged, this, &ItemSheetView::refresh);
    connect(&cleanup, &CleanupFeature::isEmptyingTrashChanged, this, &ItemSheetView::refresh);
    connect(&scan_, &ScanFeature::activityChanged, this, &ItemSheetView::refresh);
    connect(&scan_, &ScanFeature::isUpdatingScanChanged, this, &ItemSheetView::refresh);
    connect(&cleanup, &CleanupFeature::reviewChanged, this, &ItemSheetView::refresh);
    connect(&applications, &ApplicationsFeature::uninstallReviewChanged, this, &ItemSheetView::refresh);
    // The value -1 stands for no document, as in refresh(). Starting from the current revision
    // keeps the first refresh from taking it for a change.
    shownRevision_ = scan_.document() ? scan_.document()->revision : -1;
    // Has to stay last: refreshFooter() uses the footer's widgets without checking them for null.
    refresh();
}

ItemSheetView::~ItemSheetView() = default;

// Starts a confirmation and moves nothing yet. Node numbers index the tree, so with 10 nodes 0 to
// 9 are accepted and 10 is ignored. The revision is stored with the node because the same number
// may mean another item in a later scan.
void ItemSheetView::ask(NodeID node) {
    const auto& document = scan_.document();
    if (!document || node.value >= document->scan.tree.count()) return;
    confirming_ = ItemSheetConfirming{node, document->revision};
    presentConfirmation();
}

// Asks for the sheet to end by clearing it in the feature; the dialog reacts to the resulting
// signal. During a move it does nothing, so the sheet stays up until the result is known.
void ItemSheetView::close() {
    const auto& sheet = itemSheet_.sheet();
    if (sheet && sheet->isMoving) return;
    itemSheet_.setSheet(std::nullopt);
}

// Recomputes the texts from the current document on each call, so a confirmation asked under
// another revision gives none. The app:: prefix is needed because this method's name hides the
// free function. The check passed in lets the texts say when a command needs an administrator.
std::optional<ConfirmationTexts> ItemSheetView::pendingConfirmation() const {
    return app::pendingConfirmation(
        confirming_, scan_.document().get(), mapTools_.sizeMode(),
        [this](const cleanup::CleanupStep& step) { return itemSheet_.canRunCommand(step); });
}

// Turns a path chosen in the path bar into a node of the current scan. A path the tree doesn't
// hold leaves the sheet on its present item.
void ItemSheetView::selectPathItem(const std::string& path) {
    const auto& document = scan_.document();
    if (!document) return;
    if (auto node = document->scan.tree.nodeAtPath(path)) itemSheet_.showInItemSheet(*node);
}

void ItemSheetView::presentConfirmation() {
    if (alert_) alert_->done(QMessageBox::Cancel);
    const auto texts = pendingConfirmation().value_or(ConfirmationTexts{});
    auto* alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("itemSheetConfirmation"));
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(qtext(texts.title));
    alert->setInformativeText(qtext(texts.message));
    auto* confirm = alert->addButton(qtext(texts.button), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    auto* cancel = alert->addButton(QMessageBox::Cancel);
    // Cancel answers both Enter and Escape, so confirming takes a deliberate choice of the other
    // button.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    const auto kept = *confirming_;
    // The handler owns a copy of the node and revision. The finished handler below can clear
    // confirming_, and with the copy it doesn't matter which of the two runs first.
    connect(confirm, &QPushButton::clicked, this,
            [this, kept] { itemSheet_.moveItemSheetItemToTrash(kept.node, kept.revision); });
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        if (alert_ == alert) confirming_.reset();
    });
    alert_ = alert;
    // open() returns at once instead of waiting for an answer, so the outcome arrives through the
    // handlers connected above.
    alert->open();
}

// Withdraws the question without moving anything. alert_ is emptied before done() because done()
// emits finished at once, and that handler then no longer takes the box for the current one.
void ItemSheetView::dropConfirmation() {
    confirming_.reset();
    if (alert_) {
        auto* alert = alert_.data();
        alert_ = nullptr;
        alert->done(QMessageBox::Cancel);
    }
}

// Builds the icon, name and subtitle, and also sets close_, which refreshFooter() later enables or
// disables. The subtitle is computed for the current size mode, one reason why a change of mode
// rebuilds the area.
QWidget* ItemSheetView::makeHeader(const ScanDocument& document, NodeID node, QWidget* parent) {
    const auto& tree = document.scan.tree;
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->setAlignment(Qt::AlignTop);
    auto* icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("itemIcon"));
    static QFileIconProvider provider;
    const bool isFolder = tree.kind(node) == node_model::NodeKind::directory;
    // On the offscreen platform the icon depends only on whether the node is a folder, not on what
    // is on the disk. Elsewhere the provider is asked for the item at its real path.
    const QIcon fileIcon = QGuiApplication::platformName() == QLatin1String("offscreen")
                               ? provider.icon(isFolder ? QFileIconProvider::Folder : QFileIconProvider::File)
                               : provider.icon(QFileInfo(QString::fromLocal8Bit(tree.path(node).c_str())));
    icon->setPixmap(fileIcon.pixmap(64, 64));
    icon->setFixedSize(64, 64);
    icon->setAccessibleName(QString());
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* name = new QLabel(qtext(shownName(tree.name(node))), header);
    name->setObjectName(QStringLiteral("itemName"));
    QFont title = name->font();
    title.setPointSizeF(title.pointSizeF() * 1.6);
    title.setWeight(QFont::DemiBold);
    name->setFont(title);
    name->setWordWrap(true);
    // Word wrap alone would let a long name grow without limit. This caps it at two lines plus a
    // little room: a line spacing of 25 gives 25 * 2 + 4 = 54 pixels.
    name->setMaximumHeight(QFontMetrics(title).lineSpacing() * 2 + 4);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* subtitle = new QLabel(qtext(itemSheetSubtitle(document, node, mapTools_.sizeMode())), header);
    subtitle->setObjectName(QStringLiteral("itemSubtitle"));
    setSecondary(subtitle);
    texts->addWidget(name);
    texts->addWidget(subtitle);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    close_ = new QPushButton(QCoreApplication::translate("ItemSheet", "Close"), header);
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, &ItemSheetView::close);
    row->addWidget(close_, 0, Qt::AlignTop);
    return header;
}

// Builds one row per command and refills commandButtons_, through which refresh() keeps the
// buttons' state current. The caller passes a list that isn't empty; an empty one would leave a
// heading with nothing under it.
QWidget* ItemSheetView::makeCommands(const std::vector<SheetCommand>& commands, QWidget* parent) {
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("sheetCommands"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // One command that needs an administrator is enough to change the heading for the whole
    // section. The rows still tell which: with two commands of which one needs it, only that row
    // mentions the password.
    const bool administrator = std::any_of(commands.begin(), commands.end(),
                                           [](const SheetCommand& command) { return command.needsAdministrator; });
    auto* heading =
        new QLabel(administrator ? QCoreApplication::translate("ItemSheet", "Needs an Administrator")
                                 : QCoreApplication::translate("ItemSheet", "Removed by Its Tool's Command"),
                   section);
    heading->setObjectName(QStringLiteral("commandsHeading"));
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    heading->setAccessibleName(heading->text());
    column->addWidget(heading);
    commandButtons_.clear();
    for (const auto& command : commands) {
        auto* row = new QWidget(section);
        row->setObjectName(QStringLiteral("sheetCommand"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* title = new QLabel(qtext(command.title), row);
        title->setObjectName(QStringLiteral("commandTitle"));
        std::string what;
        // The count and folder appear only when the command removes more than one item. With 3
        // items and an administrator needed, the first case reads "removes all 3 of them in" the
        // folder and adds the password sentence; with 1 item the last two cases name just the
        // command.
        if (command.items > 1 && command.needsAdministrator)
            what = support::trFormat("ItemSheet",
                                     "Runs \u201C{0}\u201D, which removes all {1, plural, one {# of them} other {# of "
                                     "them}} in {2}. Asks for an administrator's password first.")(
                command.command, command.items, shownName(command.folder));
        else if (command.items > 1)
            what = support::trFormat("ItemSheet",
                                     "Runs \u201C{0}\u201D, which removes all {1, plural, one {# of them} other {# of "
                                     "them}} in {2}")(command.command, command.items, shownName(command.folder));
        else if (command.needsAdministrator)
            what = support::trFormat(
                "ItemSheet", "Runs \u201C{0}\u201D. Asks for an administrator's password first.")(command.command);
        else
            what = support::trFormat("ItemSheet", "Runs \u201C{0}\u201D")(command.command);
        auto* detail = new QLabel(qtext(what), row);
        detail->setObjectName(QStringLiteral("commandDetail"));
        detail->setWordWrap(true);
        setSecondary(detail);
        texts->addWidget(title);
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        auto* size = new QLabel(qtext(formatBytes(command.bytes)), row);
        size->setObjectName(QStringLiteral("commandSize"));
        line->addWidget(size, 0, Qt::AlignVCenter);
        auto* button = new QPushButton(QCoreApplication::translate("ItemSheet", "Clean Up\u2026"), row);
        button->setObjectName(QStringLiteral("commandButton"));
        button->setIcon(itemSheetIcon("trash"));
        button->setToolTip(QCoreApplication::translate("ItemSheet", "Asks before anything runs"));
        button->setAutoDefault(false);
        button->setEnabled(!itemSheet_.isItemSheetBusy());
        // The node is copied because command refers to an element of the caller's list, which is
        // gone by the time the button is clicked.
        const NodeID target = command.node;
        connect(button, &QPushButton::clicked, this, [this, target] { ask(target); });
        line->addWidget(button, 0, Qt::AlignVCenter);
        commandButtons_.push_back(button);
        column->addWidget(row);
    }
    return section;
}

// Replaces everything above the footer, unless the same document, node and size mode are already
// shown. The early return keeps the existing widgets, and whatever state they hold, through
// signals that only affect buttons or the footer.
void ItemSheetView::rebuildItemArea() {
    const auto& document = scan_.document();
    const auto node = itemSheet_.itemSheetNode();
    Shown now{document.get(), node, mapTools_.sizeMode()};
    if (shown_ == now && item_) return;
    shown_ = now;
    if (item_) {
        // The old area goes at once from view; it is deleted when its signals are done.
        itemLayout_->removeWidget(item_);
        item_->hide();
        item_->deleteLater();
    }
    // These point into the area just discarded, and refresh() and refreshFooter() use them
    // whenever they are set, so they must be emptied before the old widgets are deleted. It has to
    // happen before the new parts are built, since makeHeader() and makeCommands() set some of
    // them again.
    actions_ = nullptr;
    contents_ = nullptr;
    commands_ = nullptr;
    commandButtons_.clear();
    pathList_ = nullptr;
    close_ = nullptr;
    unavailable_ = nullptr;

    item_ = new QWidget(this);
    auto* layout = new QVBoxLayout(item_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    itemLayout_->addWidget(item_);
    // Without a document or node only a notice is shown. actions_ and close_ stay null, which the
    // refresh methods check for, and Done in the footer remains the way out.
    if (!document || !node) {
        unavailable_ = new QLabel(QCoreApplication::translate("ItemSheet", "No Longer in the Scan"), item_);
        unavailable_->setObjectName(QStringLiteral("noLongerInTheScan"));
        unavailable_->setAlignment(Qt::AlignCenter);
        QFont big = unavailable_->font();
        big.setPointSizeF(big.pointSizeF() * 1.4);
        big.setBold(true);
        unavailable_->setFont(big);
        setSecondary(unavailable_);
        auto* icon = new QLabel(item_);
        icon->setPixmap(itemSheetIcon("questionmark.folder").pixmap(48, 48));
        icon->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        icon->setAccessibleName(QString());
        layout->addStretch(1);
        layout->addWidget(icon);
        layout->addWidget(unavailable_);
        layout->addStretch(1);
        return;
    }
    const auto& tree = document->scan.tree;
    const bool isFolder = tree.kind(*node) == node_model::NodeKind::directory;
    const auto offer = TrashOffer::of(*node, *document);

    auto* upper = new QWidget(item_);
    auto* stack = new QVBoxLayout(upper);
    stack->setContentsMargins(20, 20, 20, 14);
    stack->setSpacing(14);
    stack->addWidget(makeHeader(*document, *node, upper));
    if (isFolder) {
        auto* bar = new FinderPathBar(upper);
        bar->setObjectName(QStringLiteral("itemPathBar"));
        bar->setUrl(fileURL(tree.path(*node), true));
        // URLs that don't give a file path are ignored. Trailing slashes are cut before the
        // lookup, so "/a/b/" becomes "/a/b", while the root "/" keeps its only character.
        bar->onSelect = [this](const std::string& url) {
            auto path = pathOfFileURL(url);
            if (!path) return;
            while (path->size() > 1 && path->back() == '/') path->pop_back();
            selectPathItem(*path);
        };
        stack->addWidget(bar);
    }
    auto* box = new ItemVerdictBox(upper);
    box->show(verdictBoxContent(*document, *node, offer));
    stack->addWidget(box);
    actions_ = new ItemSheetActions(
        itemSheet_, mapTools_, nodes_, [this](NodeID n) { ask(n); }, upper);
    actions_->show(*document, *node);
    stack->addWidget(actions_);
    // A folder's items that one command removes together: that command once, with its true size.
    if (isFolder) {
        const auto commands = itemSheet_.itemSheetCommands(*node);
        // A folder that itself goes by a command gets no section here, even when the list has
        // entries.
        if (!commands.empty() && !itemSheet_.itemSheetRunsCommand(*node)) {
            commands_ = makeCommands(commands, upper);
            stack->addWidget(commands_);
        }
    }
    layout->addWidget(upper);
    layout->addWidget(divider(item_));

    // A folder shows its contents, a file its place in the path beside its facts. The table's rows
    // ask through the same ask() as the actions row, so both lead to the same confirmation.
    if (isFolder) {
        contents_ = new ItemContentsTable(
            itemSheet_, mapTools_, scan_, nodes_, [this](NodeID n) { ask(n); }, item_);
        contents_->show(document, *node);
        layout->addWidget(contents_, 1);
    } else {
        auto* main = new QWidget(item_);
        auto* row = new QHBoxLayout(main);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        main->setMinimumHeight(220);
        pathList_ = new ItemPathList(itemSheet_, mapTools_, services_, volumes_, main);
        pathList_->show(*document, *node);
        auto* facts = new ItemFileFacts(main);
        facts->show(*document, *node);
        row->addWidget(pathList_, 1);
        row->addWidget(divider(main, Qt::Vertical));
        row->addWidget(facts);
        layout->addWidget(main, 1);
    }
}

// Shows one of three states: a move under way, the result of the last move, or nothing. The
// optional parts are hidden first, so each branch only switches on what it needs and nothing
// lingers from the previous state. A running move wins over an older result.
void ItemSheetView::refreshFooter() {
    const auto& sheet = itemSheet_.sheet();
    const bool moving = sheet && sheet->isMoving;
    progress_->setVisible(moving);
    putBack_->setVisible(false);
    statusIcon_->clear();
    statusIcon_->setVisible(false);
    status_->setToolTip(QString());
    Tone tone = Tone::primary;
    if (moving) {
        status_->setText(QCoreApplication::translate("ItemSheet", "Moving to the Trash\u2026"));
        tone = Tone::secondary;
    } else if (sheet && sheet->lastMove) {
        const auto result = moveResult(*sheet->lastMove);
        statusIcon_->setPixmap(itemSheetIcon(result.label.symbol).pixmap(16, 16));
        statusIcon_->setVisible(true);
        status_->setText(qtext(result.label.title));
        status_->setToolTip(qtext(result.help));
        tone = result.label.tone;
        putBack_->setVisible(result.offersPutBack);
        // Visibility follows the result, while the feature decides whether the move can be undone
        // right now, so the button may be visible but disabled.
        putBack_->setEnabled(itemSheet_.canPutBackItemSheetMove());
    } else {
        status_->clear();
    }
    followPalette(status_,
                  [tone](QPalette& palette) { palette.setColor(QPalette::WindowText, toneColor(tone, palette)); });
    // Matches close(), which refuses during a move. The header's button may be missing when the
    // item is no longer in the scan.
    done_->setEnabled(!moving);
    if (close_) close_->setEnabled(!moving);
}

// Brings the whole view in line with the features. The order matters: outdated questions go first,
// then the area is rebuilt if needed, and only then are the buttons in it updated.
void ItemSheetView::refresh() {
    // A confirmation belongs to the scan it was asked under.
    const std::int64_t revision = scan_.document() ? scan_.document()->revision : -1;
    // Done before the check for a sheet, so a new scan withdraws an open question even when no
    // sheet is set. Going from revision 4 to 5, for example, closes the box.
    if (revision != shownRevision_) {
        shownRevision_ = revision;
        dropConfirmation();
    }
    // With the sheet cleared, the last content is left as it is while the dialog closes.
    if (!itemSheet_.sheet()) return;
    // Another opening starts afresh.
    if (itemSheet_.sheet()->id != sheetID_) {
        sheetID_ = itemSheet_.sheet()->id;
        dropConfirmation();
        // The same item opened again would compare equal to what is shown; forgetting it forces a
        // rebuild.
        shown_.reset();
    }
    rebuildItemArea();
    // The actions row is updated even when the area was kept, because its buttons also depend on
    // whether the sheet is busy.
    if (actions_ && scan_.document() && itemSheet_.itemSheetNode())
        actions_->show(*scan_.document(), *itemSheet_.itemSheetNode());
    // The list holds only buttons of the current area, as rebuildItemArea() empties it before
    // discarding the old one.
    for (QPushButton* button : commandButtons_) button->setEnabled(!itemSheet_.isItemSheetBusy());
    // Comes after the rebuild so that a newly made Close button is also disabled while a move
    // runs.
    refreshFooter();
}

// ---- the dialog ----

ItemSheetDialog::ItemSheetDialog(ItemSheetFeature& itemSheet, const ScanFeature& scan, MapToolsFeature& mapTools,
                                 const CleanupFeature& cleanup, const ApplicationsFeature& applications,
                                 NodeActions& nodes, const FeatureServices& services, VolumeLookup volumes,
                                 QWidget* parent)
    : QDialog(parent), itemSheet_(itemSheet) {
    setObjectName(QStringLiteral("itemSheetDialog"));
    setWindowTitle(sheetTitle(SheetKind::itemSheet));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(960, 660);
    resize(1040, 760);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ =
        new ItemSheetView(itemSheet, scan, mapTools, cleanup, applications, nodes, services, std::move(volumes), this);
    layout->addWidget(view_);
    // Done holds the focus at opening, rather than whichever control comes first in the tab order.
    view_->doneButton()->setFocus();
    // The sheet goes when its request is cleared.
    connect(&itemSheet_, &ItemSheetFeature::sheetChanged, this, [this] {
        // isVisible() guards against ending a dialog that is already hidden, as the signal can
        // also arrive after it has finished.
        if (!itemSheet_.sheet() && isVisible()) QDialog::done(QDialog::Accepted);
    });
}

// Escape arrives here. The view is asked first and refuses during a move; the sheet is then still
// set and the dialog stays open. If clearing the sheet has already ended the dialog through
// sheetChanged, isVisible() is false and done() isn't called a second time.
void ItemSheetDialog::reject() {
    view_->close();
    if (!itemSheet_.sheet() && isVisible()) QDialog::done(QDialog::Rejected);
}

// The window's own close button follows the same rule as reject().
void ItemSheetDialog::closeEvent(QCloseEvent* event) {
    if (itemSheet_.sheet()) view_->close();
    // A sheet that is still set after close() means a move is running, so the event is refused and
    // the window stays.
    if (itemSheet_.sheet()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Makes the sheet available under its kind and has to run before one is opened through
// viewFactories(). The features are taken from the model at each call, and the model itself also
// serves as the node actions and the feature services. The parent owns the returned dialog.
void registerItemSheet() {
    viewFactories().sheets[SheetKind::itemSheet] = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new ItemSheetDialog(model.itemSheet(), model.scan(), model.mapTools(), model.cleanup(),
                                   model.applications(), model, model, VolumeLookup::system(), parent);
    };
}

}  // namespace app

#include "moc_ItemSheetView.cpp"
