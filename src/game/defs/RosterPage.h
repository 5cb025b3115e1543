#pragma once
#include <string>

class CDefinitionDatabase;

// The roster listing as a script include (CP932, CR LF): string arrays of
// the units (name with its ruby reading, icon, country flag), the techs with
// their range grids, the items with icons and prices, the attribute rate
// grid and the first team's formation, for a script to show.
std::string MakeRosterPage(const CDefinitionDatabase& database);
