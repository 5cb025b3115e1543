#pragma once
#include "game/defs/ProgressDeclarations.h"

class CPlayData;

// The story's five progress built-ins (IsEventClear, IsMissionClear,
// IsMissionValid, IsEventClearElapse, IsMissionClearElapse) answered over one
// play, for the places where no game scene runs: the campaign tool and tests.
// A game scene's own built-ins answer the same questions over its play.
class CPlayProgressFunctions : public CProgressDeclarations {
public:
    explicit CPlayProgressFunctions(CPlayData& play) : m_play(play) {}
    void CallFunction(CVariant& result, const CFunctionRef& call) override;

private:
    CPlayData& m_play;
};
