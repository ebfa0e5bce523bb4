#pragma once
// The inspector's cards of the Applications page: an installed application (its facts, sizes and
// files by section, "Show in Files" and "Uninstall…") and an application that is gone but left
// files behind (their total, a note, the files and "Review…"). Grouped forms of the form kit.

#include <QWidget>

#include "app/applications/ApplicationsCommands.h"
#include "app/applications/ApplicationsPage.h"

namespace app {

class ApplicationsFeature;
class FeatureServices;
class MapToolsFeature;

/// Of either card: `services`, the places of its environment and showing files; `commands`, opening
/// the review; `canBeginUninstall`, whether its button is enabled (the card is made anew when that
/// changes).
class AppCard final : public QWidget {
    Q_OBJECT
public:
    AppCard(ApplicationsFeature& applications, const MapToolsFeature& mapTools, const FeatureServices& services,
            ApplicationsCommands commands, bool canBeginUninstall, const AppRow& row, QWidget* parent = nullptr);

private:
    ApplicationsCommands commands_;
};

class RemovedAppCard final : public QWidget {
    Q_OBJECT
public:
    RemovedAppCard(ApplicationsFeature& applications, const MapToolsFeature& mapTools, const FeatureServices& services,
                   ApplicationsCommands commands, bool canBeginUninstall, const uninstaller::RemovedApp& removed,
                   QWidget* parent = nullptr);

private:
    ApplicationsCommands commands_;
};

}  // namespace app
