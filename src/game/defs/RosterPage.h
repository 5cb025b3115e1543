#pragma once
#include <string>

class CDefinitionDatabase;

// The roster listing as a script include (CP932, CR LF): parallel string
// arrays of the units (name with its ruby reading as text markup, icon,
// country flag and name), the techs with their two range grids (rows of
// cell symbols, "/" between rows), the items with icons, prices ("-" for
// none) and bases, the attribute rate grid (a heading row of the defending
// attributes, then one row per attacker) and the first team's first
// formation, for a script to show.
std::string MakeRosterPage(const CDefinitionDatabase& database);
