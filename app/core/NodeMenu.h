#pragma once
// The model's menus (plain rows) as Qt menus.

#include <QMenu>

#include "app/core/MapTools.h"

namespace app {

/// Appends the rows to the menu: a title row as a disabled item, a separator, an action that runs
/// the row's operation when chosen.
void appendMenuRows(QMenu& menu, const MenuSpec& spec);
/// A new parentless menu of the rows (the caller owns it).
QMenu* makeMenu(const MenuSpec& spec);

}  // namespace app
