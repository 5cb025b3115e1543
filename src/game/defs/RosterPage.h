#pragma once
#include <string>

class CDefinitionDatabase;

// The roster listing as a script include (CP932, CR LF): parallel string
// arrays of the units (name with its ruby reading as text markup, icon,
// country flag and name), the techs with their two range grids (rows of
// cell symbols, "/" between rows), the items with icons, prices ("-" for
// none) and bases, the attribute rate grid (a heading row of the defending
// attributes, then one row per attacker), the first team's first
// formation, and the map: spots (ruby name, position, the owner's spot flag)
// and routes (the positions of their two ends, shown or hidden), for a
// script to show.
std::string MakeRosterPage(const CDefinitionDatabase& database);
