#pragma once
// The game's records the story player reads and writes: the configuration,
// the current play's story record and backlog, the data shared by all
// plays, and the measures the backlog takes its entries with.
#include <string>

class CAdvScriptNode;
class CAdvData;
class CBackLog;
class CBackLogMeasure;
class CGameConfig;
class CShareData;

// Null while no game data is installed (a stage without a game).
const CGameConfig* FindAdvConfig();
CAdvData* FindAdvData();
CBackLog* FindAdvBackLog();
CShareData* FindAdvShare();

// The measures of backlog entries: the backlog scene installs its own;
// until then every entry is one unit high with an empty layout.
CBackLogMeasure& GetAdvBackLogMeasure();
void SetAdvBackLogMeasure(CBackLogMeasure* measure);

// Whether the story definitions define the message window `id`.
bool AdvHasMessageWindow(const std::string& id);
// "System/Message/Text", when it is a DynamicText decor: cleared, with the
// indent of every line.
void AdvResizeMessage(CAdvScriptNode& node, int indent);

class CAdvControl;
class CCodeNode;
class CDecor;

// The game's own commands met by a story stage: those of the hosting scene
// run on it with `target` as their decor, the backlog and voice-wait ones
// on the owner. False for any other node (and nothing runs).
bool RunAdvGameCommand(const CCodeNode& node, CAdvControl& owner, CDecor& target);
