#pragma once
// The item sheet's feature of the model: the sheet shown, which this feature calls `sheet()` (the
// model's `itemSheet` property).

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/ModelTypes.h"
#include "app/model/ObservedModel.h"

namespace app {

class AppModel;

class ItemSheetFeature final : public ObservedModel {
    Q_OBJECT

public:
    explicit ItemSheetFeature(AppModel& model) : model_(model) {}

    const std::optional<ItemSheet>& sheet() const { return sheet_; }
    void setSheet(std::optional<ItemSheet> value) {
        assign<true>(Property::itemSheet, sheet_, std::move(value), &ItemSheetFeature::sheetChanged);
    }
    template <class F>
    void mutateSheet(F&& change) {
        mutate(Property::itemSheet, sheet_, std::forward<F>(change), &ItemSheetFeature::sheetChanged);
    }

Q_SIGNALS:
    void sheetChanged();

private:
    friend class AppModel;
    AppModel& model_;
    std::optional<ItemSheet> sheet_;
};

}  // namespace app
