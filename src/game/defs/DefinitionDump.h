#pragma once
#include <string>
#include <vector>

class CDefinitionDatabase;

// Text forms of the database for checking and listing: every table in id
// order, one record per line, fields as "name=value" (paths relative to the
// base folder). CP932 text with "\n" line ends.
std::string DumpDefinitions(const CDefinitionDatabase& database);
// The names of the tables DumpTable knows, in dump order.
std::vector<std::string> DefinitionTableNames();
// One table's records; false for an unknown table name.
bool DumpTable(const CDefinitionDatabase& database, const std::string& table, std::string& text);
// The names DumpTable knows, in dump order.
std::vector<std::string> GetDumpTableNames();
