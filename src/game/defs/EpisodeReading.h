#pragma once
// The reading state of the episode file, shared by its readers (not for other
// folders).
#include "core/CPath.h"
#include "game/defs/DefinitionReader.h"
#include "game/defs/EpisodeConditions.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDefinitionDatabase;
class CEpisodeDefinition;
class CScriptEnvironment;
class CTextLexer;

// At most this many blocks nest inside one top-level entry.
constexpr size_t kMaxEpisodeBlockDepth = 64;

namespace EpisodeBlockKind {
constexpr int32_t kEpisode = 1, kMission = 2, kBattle = 3;
}
namespace EpisodeBlockMode {
constexpr int32_t kSerial = 1, kAll = 2, kFree = 5;
}
namespace EpisodeLastItem {
constexpr int32_t kNone = 0, kMission = 1, kEvent = 2;
}

// One block while its body is read.
struct CEpisodeBlock {
    int32_t kind = EpisodeBlockKind::kEpisode;
    int32_t mode = EpisodeBlockMode::kSerial;
    std::string owner; // the mission's or battle's id
    CCondition start;  // what its items require; advanced item by item in a serial block
    CCondition alive;  // what must still hold for its items to stay valid
    CPath script;      // default script of its events; empty for none
    int32_t lastKind = EpisodeLastItem::kNone;
    std::string lastId;
};

// The blocks of one top-level entry, outermost first, and the episode being
// read (none for a top-level battle).
struct CEpisodeBlockStack {
    std::vector<std::unique_ptr<CEpisodeBlock>> blocks;
    CEpisodeDefinition* episode = nullptr;

    CEpisodeBlock& Top() { return *blocks.back(); }
    // Pushes a block; deeper nesting than kMaxEpisodeBlockDepth is a fault.
    CEpisodeBlock& Push(std::unique_ptr<CEpisodeBlock> block);
    void Pop() { blocks.pop_back(); }
};

// What the reading of the whole episode file keeps across its included
// files: the files open, and the terms that join conditions of records
// named before (episodes begun above their entry, missions named by a later
// "after" or "exclusive"), each in the order written.
struct CEpisodeFiles {
    std::vector<std::string> open;
    std::map<std::string, std::vector<CCondition>> beginnings;
    std::map<std::string, std::vector<CCondition>> missionTerms;
    std::map<std::string, int32_t> missionDepths; // of the conditions this file built
};

// One file being read: its tokens, folder, base path and base instructions,
// and the environment conditions compile in.
struct CEpisodeReading {
    CDefinitionDatabase& database;
    DefinitionLoadContext& context;
    CTextLexer& lexer;
    CScriptEnvironment& environment;
    CEpisodeFiles& files;
    std::string folder;
    std::string basePath;
    CDefaultsTable defaults;
};

// The body of a block ("{" items "}") on top of `stack`; its completion.
CCondition ParseEpisodeBody(CEpisodeReading& reading, CEpisodeBlockStack& stack);
// The start, valid and alive conditions of the readers.
void SetBlockConditions(CScriptEnvironment& env, CEpisodeBlock& block, const std::string& begin,
                        const std::string& end, const CEpisodeBlock* parent);
CCondition BuildValidCondition(CScriptEnvironment& env, const CCondition& target, const std::string& begin,
                               const std::string& end, const CEpisodeBlock& block);

// The items of a body that define records.
CCondition ParseEpisodeMission(CEpisodeReading& reading, CCommand& item, CEpisodeBlockStack& stack);
CCondition ParseEpisodeEvent(CEpisodeReading& reading, CCommand& item, CEpisodeBlockStack& stack);

// Clear actions and operate lists of missions and events.
void ParseActionList(const CDefinitionDatabase& database, const CVariant& value, std::vector<CCommand>& list);
void ParseEpisodeInstruction(const CDefinitionDatabase& database, const CCommand& command);
void ParseOperateList(const std::string& text, CScriptEnvironment& env, std::vector<CExpression>& list);
