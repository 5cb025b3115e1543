#pragma once
#include <string>

class CPlayData;
class CShareCollection;

// A text listing of a play and the collection, one record a line in id
// order (CP932, LF): what a turn trace compares.
std::string DumpPlay(const CPlayData& play);
std::string DumpCollection(const CShareCollection& share);
