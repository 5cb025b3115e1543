#pragma once

class CModuleMap;

// The map scene's own built-ins, searched before the game module: the row
// counts of its list panels, the item-mix catalogue, the shared set of
// mixed items and the recipes. Filled once per run, on the first map entry.
const CModuleMap& GetMapModule();
void RegisterMapModule();
