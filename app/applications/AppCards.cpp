/*
 * Builds the inspector's two cards as widget trees, wholly in their constructors:
 * `AppCardPresenter` decides the texts first, and the helpers here lay them out in sections from
 * top to bottom. Nothing updates a card later, so changed data needs a new card. Clicks leave in
 * two ways: showing a file calls `revealPaths` on the feature, and opening a review calls an entry
 * of the card's own `commands_`. The click handlers keep references to the feature and the
 * services, so both must outlive the card.
 */
#include "app/applications/AppCards.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/applications/AppCardPresenter.h"
#include "app/applications/ApplicationsFeature.h"
#include "app/applications/ApplicationsView.h"
#include "app/core/FeatureServices.h"
#include "app/core/FormKit.h"
#include "app/core/Symbols.h"
#include "app/map/MapToolsFeature.h"

namespace app {

namespace {

// Constructing the layout with the card installs it as that card's layout, so a caller must not
// set another one.
QVBoxLayout* cardLayout(QWidget* card) {
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    return layout;
}

// The new row belongs to `parent` but isn't placed by that; the callers pass it to the section's
// `addRow`.
QWidget* labelled(const QString& title, QWidget* value, QWidget* parent) {
    auto* row = new LabeledRow(parent);
    row->setTitle(title);
    row->setValue(value);
    return row;
}

QLabel* selectableCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    makeMonospaced(label);
    makeSecondary(label);
    // Lets the user select and copy the identifier with the mouse, which a plain label doesn't
    // allow.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

/// The files by section; each row's menu shows the file in the file manager.
void addLeftovers(const ApplicationsFeature& applications, const FeatureServices& services,
                  const std::vector<CardLeftoverSection>& sections, QVBoxLayout* layout, QWidget* card) {
    for (const auto& text : sections) {
        auto* section = new FormSection(qtext(text.title), qtext(text.footer), card);
        // Comes only from the single "Its Files" section of `leftoverList`, which drops its other
        // sections when they have no rows.
        if (text.rows.empty()) {
            auto* none = new QLabel(
                QCoreApplication::translate("Applications", "Nothing was found in the data folders."), section);
            none->setObjectName(QStringLiteral("noFiles"));
            none->setContentsMargins(12, 8, 12, 8);
            makeSecondary(none);
            section->addRow(none);
        }
        for (const auto& leftover : text.rows) {
            auto* row = new LabeledRow(section);
            row->setObjectName(QStringLiteral("leftoverRow"));
            row->setTitle(qtext(leftover.kind));
            row->addSubtitle(qtext(leftover.logicalPath), true);
            if (!leftover.reason.empty()) row->addNote(qtext(leftover.reason));
            row->setValue(new SizeText(leftover.size, row));
            // The three texts go into one `arg` call, which replaces all markers in a single pass.
            // With chained calls a path containing "%3" would have that part replaced by the size.
            row->setAccessibleName(
                QCoreApplication::translate("Applications", "%1, %2, %3")
                    .arg(qtext(leftover.kind), qtext(leftover.logicalPath), qtext(leftover.size.accessibleName)));
            // Without this policy Qt doesn't emit `customContextMenuRequested`, and the menu would
            // not open.
            row->setContextMenuPolicy(Qt::CustomContextMenu);
            // The path is copied because `sections` belongs to a local of the card's constructor
            // and is gone when the user asks for the menu. With the row as context object, the
            // connection ends when the row is destroyed.
            QObject::connect(row, &QWidget::customContextMenuRequested, row,
                             [&applications, &services, row, path = leftover.path](const QPoint& position) {
                                 auto* menu = new QMenu(row);
                                 menu->setObjectName(QStringLiteral("leftoverMenu"));
                                 // Each request makes a new menu as a child of the row; without
                                 // deletion on close they would pile up until the row itself goes.
                                 menu->setAttribute(Qt::WA_DeleteOnClose);
                                 QObject::connect(
                                     menu->addAction(QCoreApplication::translate("Applications", "Show in Files")),
                                     &QAction::triggered, row,
                                     [&applications, &services, path] { applications.revealPaths(services, {path}); });
                                 // `popup` returns at once, which is why the menu is made on the
                                 // heap: a local one would be destroyed before it could be used.
                                 // The position arrives in the row's coordinates and `popup` needs
                                 // screen coordinates.
                                 menu->popup(row->mapToGlobal(position));
                             });
            section->addRow(row);
        }
        layout->addWidget(section);
    }
}

}  // namespace

// `row` is needed only during construction, as the click handlers copy the path and the id they
// use. `canBeginUninstall` and the measuring state are likewise read once and stay as they were
// for this card's life.
AppCard::AppCard(ApplicationsFeature& applications, const MapToolsFeature& mapTools, const FeatureServices& services,
                 ApplicationsCommands commands, bool canBeginUninstall, const AppRow& row, QWidget* parent)
    : QWidget(parent), commands_(std::move(commands)) {
    setObjectName(QStringLiteral("appCard"));
    const auto& page = applications.applicationsPage();
    const auto card = AppCardPresenter::appCard(row, mapTools.sizeMode(), page.isMeasuring, canBeginUninstall,
                                                &services.environment().places.context);
    auto* layout = cardLayout(this);
    auto* facts = new FormSection(QString(), QString(), this);
    auto* identity = new QWidget(facts);
    auto* identityLayout = new QHBoxLayout(identity);
    identityLayout->setContentsMargins(12, 8, 12, 8);
    identityLayout->setSpacing(12);
    identityLayout->addWidget(new FileIcon(card.iconPath, 40, identity));
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    auto* name = headingLabel(qtext(card.name), 1.05, identity);
    name->setObjectName(QStringLiteral("appName"));
    names->addWidget(name);
    names->addWidget(selectableCaption(qtext(card.bundleID), identity));
    // The stretch factor gives the names all the width that the icon leaves.
    identityLayout->addLayout(names, 1);
    facts->addRow(identity);
    // Each value is named by its title in English, whatever the language shown.
    auto text = [&](const char* objectName, const QString& title, const std::string& value,
                    const std::string& tooltip = {}) {
        // An empty tooltip shows none, so lines without one can use the same helper.
        auto* label = new QLabel(qtext(value), facts);
        label->setObjectName(QString::fromLatin1(objectName));
        label->setToolTip(qtext(tooltip));
        facts->addRow(labelled(title, label, facts));
    };
    // "Where" is the one line shown for every application; the lines below it, and the blocked
    // note, appear only when the presenter gave a value.
    text("Where", QCoreApplication::translate("Applications", "Where"), card.where);
    if (card.version) text("Version", QCoreApplication::translate("Applications", "Version"), *card.version);
    if (card.signer)
        text("Signed by", QCoreApplication::translate("Applications", "Signed by"), *card.signer, card.signerTooltip);
    if (card.lastOpened)
        text("Last opened", QCoreApplication::translate("Applications", "Last opened"), *card.lastOpened);
    if (card.blockedNote) {
        auto* note = new QLabel(qtext(*card.blockedNote), facts);
        note->setObjectName(QStringLiteral("blockedNote"));
        note->setWordWrap(true);
        note->setContentsMargins(12, 6, 12, 6);
        makeSecondary(note);
        facts->addRow(note);
    }
    layout->addWidget(facts);
    auto* sizes = new FormSection(QCoreApplication::translate("Applications", "Size"), QString(), this);
    sizes->addRow(
        labelled(QCoreApplication::translate("Applications", "The app"), new SizeText(card.appSize, sizes), sizes));
    sizes->addRow(labelled(QCoreApplication::translate("Applications", "Its files in the data folders"),
                           new SizeText(card.files, sizes), sizes));
    layout->addWidget(sizes);
    // Placed after the sizes and before the buttons, since the order of adding is the order on
    // screen. The layout grows by one section for each entry of `card.leftovers`.
    addLeftovers(applications, services, card.leftovers, layout, this);
    auto* buttons = new QWidget(this);
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    auto* show = formButton(QCoreApplication::translate("Applications", "Show in Files"), buttons);
    show->setObjectName(QStringLiteral("showApp"));
    auto* uninstall = formButton(QCoreApplication::translate("Applications", "Uninstall…"), buttons);
    uninstall->setObjectName(QStringLiteral("uninstallApp"));
    uninstall->setEnabled(card.uninstallEnabled);
    buttonsLayout->addWidget(show);
    // The stretch between the two buttons pushes them to opposite ends of the line, which keeps
    // "Uninstall…" apart from "Show in Files".
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(uninstall);
    // Takes the path from the row and not `card.where`, which may be abbreviated and repaired for
    // reading and so need not name the file.
    connect(show, &QPushButton::clicked, this,
            [&applications, &services, path = row.app.path] { applications.revealPaths(services, {path}); });
    connect(uninstall, &QPushButton::clicked, this, [this, id = row.id()] {
        // Calling an empty `std::function` throws `std::bad_function_call`, so an unbound command
        // is skipped and the click does nothing.
        if (commands_.beginUninstall) commands_.beginUninstall(id);
    });
    layout->addWidget(buttons);
    // Takes up the spare height below the buttons; without it the sections would be spread over a
    // tall inspector.
    layout->addStretch(1);
}

// Follows the same steps as `AppCard` with less to show: there is no application left to locate or
// open, so it has no path line, no icon from a file and no "Show in Files" button for the
// application itself. Its files still offer that through their row menus.
RemovedAppCard::RemovedAppCard(ApplicationsFeature& applications, const MapToolsFeature& mapTools,
                               const FeatureServices& services, ApplicationsCommands commands, bool canBeginUninstall,
                               const uninstaller::RemovedApp& removed, QWidget* parent)
    : QWidget(parent), commands_(std::move(commands)) {
    setObjectName(QStringLiteral("removedAppCard"));
    // Like the other card's texts this is a local, and the widgets take what they need from it
    // before the constructor returns.
    const auto card = AppCardPresenter::removedCard(removed, mapTools.sizeMode(), canBeginUninstall);
    auto* layout = cardLayout(this);
    auto* facts = new FormSection(QString(), QString(), this);
    auto* identity = new QWidget(facts);
    auto* identityLayout = new QVBoxLayout(identity);
    identityLayout->setContentsMargins(12, 8, 12, 8);
    identityLayout->setSpacing(2);
    auto* nameLine = new QWidget(identity);
    auto* nameLayout = new QHBoxLayout(nameLine);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->addWidget(symbolLabel("app.dashed", nameLine));
    auto* name = headingLabel(qtext(card.name), 1.05, nameLine);
    name->setObjectName(QStringLiteral("appName"));
    nameLayout->addWidget(name, 1);
    identityLayout->addWidget(nameLine);
    identityLayout->addWidget(selectableCaption(qtext(card.id), identity));
    facts->addRow(identity);
    // The total joins the facts here, where the other card has a "Size" section of its own for two
    // sizes.
    facts->addRow(
        labelled(QCoreApplication::translate("Applications", "Left behind"), new SizeText(card.total, facts), facts));
    auto* note = new QLabel(qtext(card.note), facts);
    note->setObjectName(QStringLiteral("removedNote"));
    note->setWordWrap(true);
    note->setContentsMargins(12, 6, 12, 6);
    makeSecondary(note);
    facts->addRow(note);
    layout->addWidget(facts);
    addLeftovers(applications, services, card.leftovers, layout, this);
    auto* buttons = new QWidget(this);
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    auto* review = formButton(QCoreApplication::translate("Applications", "Review…"), buttons);
    review->setObjectName(QStringLiteral("reviewRemoved"));
    review->setEnabled(card.reviewEnabled);
    // Added before the only button, the stretch moves it to the far end, where the other card has
    // "Uninstall…".
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(review);
    // Copies the id as stored, not the repaired `card.id`: repairing may change bytes, and the
    // command has to find the same removed application again.
    connect(review, &QPushButton::clicked, this, [this, id = removed.id] {
        if (commands_.beginLeftoverReview) commands_.beginLeftoverReview(id);
    });
    layout->addWidget(buttons);
    layout->addStretch(1);
}

}  // namespace app

#include "moc_AppCards.cpp"
