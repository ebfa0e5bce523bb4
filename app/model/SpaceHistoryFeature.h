#pragma once
// The space history's feature of the model: the history page. The history services fill its seams
// and add its operations.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/model/ModelTypes.h"
#include "app/model/ObservedModel.h"
#include "app/model/ScanDocument.h"
#include "space-accounting/SpaceReport.h"

namespace app {

class AppModel;

/// What the space history feature takes from its surroundings (each default answers nothing).
struct SpaceHistoryEnvironment {
    /// Records a finished scan of the scan root in the space history (filled by the history services).
    std::function<void(AppModel&, std::shared_ptr<const ScanDocument>,
                       const std::optional<space_accounting::SpaceReport>&)>
        recordScanInHistory;
};

/// The space history page, observed.
class SpaceHistoryFeature final : public ObservedModel {
    Q_OBJECT

public:
    using ObservedModel::ObservedModel;

    const HistoryPage& historyPage() const { return historyPage_; }
    void setHistoryPage(HistoryPage value) {
        assign<false>(Property::historyPage, historyPage_, std::move(value), &SpaceHistoryFeature::historyPageChanged);
    }
    template <class F>
    void mutateHistoryPage(F&& change) {
        mutate(Property::historyPage, historyPage_, std::forward<F>(change), &SpaceHistoryFeature::historyPageChanged);
    }

Q_SIGNALS:
    void historyPageChanged();

private:
    HistoryPage historyPage_;
};

}  // namespace app
