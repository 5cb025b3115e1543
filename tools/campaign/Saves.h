#pragma once
#include <memory>
#include <string>
#include <vector>

class CDefinitionDatabase;
class CPlayData;
class CPlayRecord;
class CShareCollection;

// A record of the play as it stands, with a title and a thumbnail drawn
// from its turn and money.
std::unique_ptr<CPlayRecord> CatchSlot(const CPlayData& play, const std::string& title);

// Makes `folder` (a native folder) the share-data folder of the run and
// writes the slot files "ZELPlay%04d.dat" (one per caught record), a quick
// and an auto save of `current`, and the four user files. 0, or 1 after a
// failure (told on standard error).
int WriteSaves(const std::string& folder, CDefinitionDatabase& database, CShareCollection& share,
               std::vector<std::unique_ptr<CPlayRecord>>& slots, const CPlayData& current);

// Reads the summaries of "ZELPlay0001.dat" .. "ZELPlay0003.dat" in `folder`
// back and writes a script include (CP932, CR LF) with each slot's title,
// turn, money and player's name ($SlotTitles, $SlotTurns, $SlotMoney,
// $SlotNames) and its thumbnail picture (written beside the page as
// "SlotN.png"). 0, or 1 after a failure.
int WriteSlotsPage(const std::string& folder, CDefinitionDatabase& database, const std::string& page);
