#pragma once

class CDefinitionDatabase;

// Builds, as a battle would, every state's entry (and its 戦闘準備 kind), the
// settings of every AI command (of the AI table and of the units), every
// tech's evaluation and every ability's effects. The first fault is its box,
// named by the definition file and the record; a checking tool runs this so
// that an author meets those faults before a battle does.
void CheckBattleDefinitions(const CDefinitionDatabase& definitions);
