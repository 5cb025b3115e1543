#pragma once
#include "stage/CTitleStage.h"

// The program's title until the game has a title scene of its own: the
// title stage, counted as a live game scene (the first one of a run loads
// the user data, the last one to go saves the per-user files), whose
// scripts see the game module. It also answers the request
// "InputPlayerName" (with an optional "default" name): the name dialog,
// whose name goes into the current play.
class CGameTitleStage : public CTitleStage {
public:
    explicit CGameTitleStage(const CPath& scriptPath);
    ~CGameTitleStage() override;
    CStageBase* Clone() const override;
    void ExecuteSystemOrder(const CCommand& order) override;

protected:
    const CModuleMap* GetModuleMap() const override;
};

// The title-stage factory of the program's game.
CStageBase* CreateGameTitleStage();
