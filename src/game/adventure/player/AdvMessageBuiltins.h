#pragma once
// The built-ins a story's support script asks the script node: the current
// text, the tails of the texts (where a wait mark goes), the cinema flag and
// the message window's picture. The node's own module, searched before the
// host's.
#include "script/runtime/BuiltinRegistry.h"

// Fills the map the first time; later calls only return it.
const CModuleMap& RegisterMessageBuiltins();
// Registers the eight into `map` (a checker's map that chains them before
// the game's).
void AddMessageBuiltins(CModuleMap& map);
