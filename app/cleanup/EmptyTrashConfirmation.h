#pragma once
// The Empty Trash alerts of the main window: the confirmation while the model asks for it
// (`showsEmptyTrashConfirmation`), and, after an emptying that left items behind, the report of
// what stayed (`emptyTrashResult`). Each is a window-modal message box opened with open(); its
// texts follow the model while it shows. Return is "Cancel" in the confirmation and "OK" in the
// report.

#include <QMessageBox>

namespace app {

class CleanupFeature;
class FeatureServices;
class HelperFeature;
class MapToolsFeature;

class EmptyTrashConfirmation final : public QMessageBox {
    Q_OBJECT
public:
    enum class Kind { confirmation, result };
    /// The alert the model asks for now: the confirmation when it is asked for, else the report.
    /// `services`: whether the program has a privileged helper (it empties what needs an administrator).
    EmptyTrashConfirmation(CleanupFeature& cleanup, const HelperFeature& helper, const MapToolsFeature& mapTools,
                           const FeatureServices& services, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    QPushButton* emptyButton() const { return empty_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* okButton() const { return ok_; }
    /// Whether either alert is asked for by the model.
    static bool isAskedFor(const CleanupFeature& cleanup);

private:
    void refresh();
    CleanupFeature& cleanup_;
    const HelperFeature& helper_;
    const MapToolsFeature& mapTools_;
    const FeatureServices& services_;
    Kind kind_;
    QPushButton* empty_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace app
