#include "app/settings/GameSettingsLink.h"

#include "app/settings/CSettingsDialog.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/UserDataBoot.h"

namespace {

// The story's voice units, in their defined order, as the story holds them
// when the dialog asks (the story loads with the first game scene).
class CStoryVoiceUnits : public CVoiceUnitSource {
public:
    const std::vector<CVoiceUnitInfo>& GetUnits() const override {
        m_units.clear();
        const CFilePathRegistry& story = GetRunUserData().story;
        for (const std::string& id : story.voices.allUnits) {
            auto found = story.voices.units.find(id);
            if (found == story.voices.units.end()) continue;
            m_units.push_back({id, found->second.name, found->second.visible});
        }
        return m_units;
    }

private:
    mutable std::vector<CVoiceUnitInfo> m_units;
};

// The units whose condition held when the menu was opened last.
class CMetVoiceUnits : public CVisibleVoiceUnits {
public:
    bool IsVisible(const std::string& id) const override { return GetAvailableVoiceUnits().count(id) != 0; }
};

} // namespace

void InstallGameSettingsLink() {
    static const CStoryVoiceUnits voices;
    static const CMetVoiceUnits visible;
    CUserData& user = GetRunUserData().user;
    SetGameSettingsLink({&user.config, &user.keyMap, &voices, &visible});
}
