#pragma once
// The inspector's "Best guess" section: a group box over the section presenter, made for one node
// of one document revision. It follows the model's explaining state by itself (each partial answer
// updates its labels in place), restores a cached guess when it is made, asks the local model from
// its button, and announces a guess that becomes written while it is shown.

#include <QGroupBox>

#include "app/inspector/BestGuessPresenter.h"

class QFormLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace app {

class FeatureServices;
class InspectorFeature;
class ScanFeature;

class BestGuessSection final : public QGroupBox {
    Q_OBJECT

public:
    /// `services` announce a guess that becomes written.
    BestGuessSection(InspectorFeature& inspector, const ScanFeature& scan, const FeatureServices& services,
                     BestGuessPlace place, QWidget* parent = nullptr);

    const BestGuessPlace& place() const { return place_; }
    const BestGuessView& view() const { return view_; }

    /// Reads the model and redraws the section.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    InspectorFeature& inspector_;
    const ScanFeature& scan_;
    const FeatureServices& services_;
    BestGuessPlace place_;
    BestGuessView view_;
    BestGuessAnnouncement announcement_;
    bool restored_ = false;
    QWidget* progressRow_;
    QProgressBar* progress_;
    QLabel* note_;
    QLabel* summary_;
    QLabel* details_;
    QWidget* rowsBox_;
    QFormLayout* rows_;
    QPushButton* button_;
    QWidget* footer_;
    QLabel* footerNote_;
    QLabel* footerChange_;
};

}  // namespace app
