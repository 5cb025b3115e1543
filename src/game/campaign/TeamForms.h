#pragma once
// Who a team puts on the field: the units of its current form, read as a
// battle and the force it is weighed by read them.
#include <string>
#include <vector>

class CPlayData;
class CScriptEnvironment;

// The units of the current form of `team` (of `country`) that take the
// field at the play's level: a cell's mark no higher than the level, its
// condition holding in `context`, its unit known; in the form's order, the
// first three cells of each row. An unknown team or form is a fault.
std::vector<std::string> TeamFormUnits(CPlayData& play, const std::string& team, const std::string& country,
                                       CScriptEnvironment& context);
