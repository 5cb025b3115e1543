#pragma once
#include <functional>
#include <string>

class CDefinitionDatabase;
class CPath;
class CPlayData;

// Plays a turn file (definition-file grammar, every entry with at least one
// key) on `play`: "turn count = n" plays n turns (the player's turn start,
// every other country's, then the count); every other entry calls one rule.
// `after` runs after each entry with its name and, for a team search
// ("runnable"), its needs as text. Every fault is a fatal box.
void PlayTurnFile(CDefinitionDatabase& database, CPlayData& play, const CPath& path,
                  const std::function<void(const std::string& entry, const std::string& detail)>& after);
