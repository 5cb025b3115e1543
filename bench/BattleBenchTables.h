#pragma once
#include "game/defs/CDefinitionDatabase.h"

#include <memory>
#include <string>

// A new record of a definition table, under its id.
template <class T>
T& AddBenchRecord(CDefinitionTable<T>& table, const std::string& id) {
    auto& slot = table[id];
    slot = std::make_unique<T>();
    slot->id = id;
    return *slot;
}
