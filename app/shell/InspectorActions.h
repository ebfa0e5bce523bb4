#pragma once
// What the inspector's cards do: the model's operations behind each card's buttons and rows, made
// in the shell, which reaches every feature (the inspector's column only shows them).

#include "app/inspector/InspectorCardModels.h"
#include "app/inspector/InspectorView.h"

namespace app {

class AppCore;

/// The cards' operations backed by the model (operations the model does not offer yet do nothing).
InspectorContext inspectorContext(AppCore& model);
/// The column's page, subject and application cards backed by the model (none once it is gone).
InspectorPage inspectorPage(AppCore& model);

}  // namespace app
