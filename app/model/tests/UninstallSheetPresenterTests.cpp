// The uninstall review sheet's texts by phase and subject, its rows, bar and result.

#include <gtest/gtest.h>

#include "app/model/UninstallSheetPresenter.h"

namespace app {
namespace {}  // namespace
}  // namespace app
