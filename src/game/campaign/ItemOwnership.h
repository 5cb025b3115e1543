#pragma once

struct CPlayerBlock;
struct CUnitState;

// A unit of the player's that starts wearing items (a hero's first
// equipment, given by the unit's definition) makes them the player's, as a
// unit that joins later does: a worn item outside the player's items was
// lost for good when it was taken off, and the shop offered it again. The
// collection is not marked: nothing was won.
void OwnWornItems(CPlayerBlock& player, const CUnitState& unit);
