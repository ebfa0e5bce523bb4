// The What Changed page's place in the window, given the model's services and node actions and the
// space history's load, which takes the model.

#include "app/core/AppCore.h"
#include "app/core/ViewFactories.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/history/WhatChangedView.h"

namespace app {

void registerWhatChangedPage() {
    viewFactories().pages[SidebarItem::whatChanged] = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new WhatChangedView(
            model.spaceHistory(), model.scan(), model.mapTools(), model.cleanup(), model.panelAgent(), model.settings(),
            model, model, [&model] { model.spaceHistory().load(); }, parent);
    };
}

}  // namespace app
