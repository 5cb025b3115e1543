#include "game/battle/scene/DefinitionSources.h"

#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/battle/scene/BattleModule.h"
#include "game/defs/CDefinitionDatabase.h"

void InstallDefinitionSources() {
    InstallBattleFunctionSource();
    // Kept for the program's life: the definitions read later name it.
    static CFilePathRegistry story;
    SetVoiceUnitTable(&story.voices);
    LoadStoryVoices(story);
}
