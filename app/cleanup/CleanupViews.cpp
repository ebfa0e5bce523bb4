// The cleanup views' place in the window: the review sheet and the Empty Trash alerts.

#include "app/cleanup/CleanupReviewSheet.h"
#include "app/cleanup/EmptyTrashConfirmation.h"
#include "app/core/AppCore.h"
#include "app/core/ViewFactories.h"

namespace app {

void registerCleanupViews() {
    auto& factories = viewFactories();
    factories.sheets[SheetKind::cleanupReview] = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new CleanupReviewSheet(model.cleanup(), model.helper(), model.mapTools(), model.scan(), parent);
    };
    factories.sheets[SheetKind::emptyTrash] = [](AppCore& model, QWidget* parent) -> QWidget* {
        return new EmptyTrashConfirmation(model.cleanup(), model.helper(), model.mapTools(), model, parent);
    };
}

}  // namespace app
