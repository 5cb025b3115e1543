#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A mesh map: "map" columns "," rows "{" then columns x rows points
// "(" x "," y ")" row after row, "}" and nothing but blanks. Each point is
// the offset of one vertex from its place on the regular grid.
struct CMeshOffset {
    int32_t x = 0, y = 0;
};

// Column and row counts are at least 2 and at most kMaxMeshSide each, and a
// map holds at most kMaxMeshPoints points: the counts are checked before
// anything is allocated, so a hostile header cannot ask for memory.
constexpr int32_t kMaxMeshSide = 4096;
constexpr int32_t kMaxMeshPoints = 1 << 20;

// Source-file number of the map faults.
constexpr int kMeshMapSource = 20180;

// Parses a map text. `columns` and `rows` are 0 for the first map of a
// transform (they take the map's counts) or the counts the map must have.
// Faults are "Sintax Error" boxes (20180, lines 322 to 360); any other
// failure of the engine while reading is the "Script Error" box of line 365.
// Each fault shows one box and ends in CException_Abort.
void ParseMeshMap(const std::string& text, int32_t& columns, int32_t& rows, std::vector<CMeshOffset>& offsets);
