#pragma once
#include "app/CSettingsDialogBase.h"
#include "game/campaign/CGameConfig.h"
#include "game/campaign/CKeyMap.h"

#include <cstdint>
#include <string>
#include <vector>

// One voice unit as the settings dialog lists it.
struct CVoiceUnitInfo {
    std::string id;
    std::string name;            // shown in the list
    bool alwaysVisible = false;  // listed even before the game has shown it
};

// The game's voice definitions: the units in their defined order.
class CVoiceUnitSource {
public:
    virtual ~CVoiceUnitSource() = default;
    virtual const std::vector<CVoiceUnitInfo>& GetUnits() const = 0;
};

// The voice units the player has met so far.
class CVisibleVoiceUnits {
public:
    virtual ~CVisibleVoiceUnits() = default;
    virtual bool IsVisible(const std::string& id) const = 0;
};

// The game's 詳細設定: four game pages before the system page. It edits
// copies of the game configuration and the key assignments beside the
// frame's copy of the system configuration; nothing live changes until
// the caller applies the copies.
class CSettingsDialog : public CSettingsDialogBase {
public:
    // Page titles, in tab order.
    static constexpr const char* kPageTitles[] = {"基本設定", "ボイス詳細設定", "拡張設定", "操作設定", "システム設定"};

    CSettingsDialog() { m_keys.SetDefaults(); }

    void SetVoiceDefinitions(const CVoiceUnitSource* definitions) { m_voices = definitions; }
    void SetVisibleUnits(const CVisibleVoiceUnits* visible) { m_visible = visible; }
    const CVoiceUnitSource* GetVoiceDefinitions() const { return m_voices; }
    const CVisibleVoiceUnits* GetVisibleUnits() const { return m_visible; }

    CGameConfig& GetGameConfig() { return m_game; }
    CKeyMap& GetKeyMap() { return m_keys; }
    // The id of the unit chosen in the voice list (empty: none).
    std::string& SelectedUnit() { return m_selectedUnit; }
    // The voice definitions' unit ids (for the configuration's defaults).
    std::vector<std::string> VoiceUnitIds() const;

protected:
    void BuildPages(std::vector<CSettingsPage>& pages) override;
    void ResetExtra() override;
    int32_t& CurrentPageStorage() override;

private:
    const CVoiceUnitSource* m_voices = nullptr;
    const CVisibleVoiceUnits* m_visible = nullptr;
    CGameConfig m_game;
    CKeyMap m_keys;
    std::string m_selectedUnit;
};

// The game pages (GamePages.cpp, KeyPage.cpp); each casts the frame to
// CSettingsDialog.
CSettingsPage MakeBasicSettingsPage();
CSettingsPage MakeVoiceSettingsPage();
CSettingsPage MakeExtraSettingsPage();
CSettingsPage MakeKeySettingsPage();

// The live objects the dialog edits. Without them, the command keeps its
// own, read from "ZELConfig.ini" and "ZELKeyMap.dat" of the share-data
// folder the first time the dialog opens.
struct CGameSettingsLink {
    CGameConfig* config = nullptr;
    CKeyMap* keyMap = nullptr;
    const CVoiceUnitSource* voices = nullptr;
    const CVisibleVoiceUnits* visible = nullptr;
};
void SetGameSettingsLink(const CGameSettingsLink& link);
// The objects the command edits now (the installed ones, else its own).
CGameSettingsLink GetGameSettingsLink();
// Forgets the command's own objects, so that the next dialog reads the
// files again (tests).
void ResetGameSettingsLink();

// The menu's 詳細設定 of the game: the window's place and size into the
// configuration, the dialog over copies of the three records, and on 適用
// the system settings applied as the engine's own command does, the game
// configuration and key assignments taken over, WM_CONFIG_CHANGED 0 0,
// and "Config.ini", "ZELConfig.ini" and "ZELKeyMap.dat" written. True when
// the user applied.
bool ShowGameSettingsDialog();
// Makes ShowGameSettingsDialog the product's settings command.
void InstallGameSettingsDialog();
