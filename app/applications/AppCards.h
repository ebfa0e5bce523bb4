#pragma once
// The inspector's cards of the Applications page: an installed application (its facts, sizes and
// files by section, "Show in Files" and "Uninstall…") and an application that is gone but left
// files behind (their total, a note, the files and "Review…"). Grouped forms of the form kit.

#include <QWidget>

#include "app/applications/ApplicationsPage.h"

namespace app {

class AppCore;
class ApplicationsFeature;
class MapToolsFeature;

/// `model` of either card: the places of its environment, and the applications' operations, which
/// take the model.
class AppCard final : public QWidget {
    Q_OBJECT
public:
    AppCard(ApplicationsFeature& applications, const MapToolsFeature& mapTools, AppCore& model, const AppRow& row,
            QWidget* parent = nullptr);
};

class RemovedAppCard final : public QWidget {
    Q_OBJECT
public:
    RemovedAppCard(ApplicationsFeature& applications, const MapToolsFeature& mapTools, AppCore& model,
                   const uninstaller::RemovedApp& removed, QWidget* parent = nullptr);
};

}  // namespace app
