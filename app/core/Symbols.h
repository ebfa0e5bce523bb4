#pragma once
// The symbol icons of the programs, under the views' names.

#include "platform/qt/Symbols.h"

namespace app {

using platform::applicationIcon;
using platform::hasOwnSymbol;
using platform::SymbolIcon;
using platform::symbolIcon;
using platform::symbolTable;

}  // namespace app
