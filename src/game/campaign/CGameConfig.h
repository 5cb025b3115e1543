#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CPath;

struct CVoiceSetting {
    bool play = true;
    double volume = 1.0; // factor of the defined volume
    friend bool operator==(const CVoiceSetting&, const CVoiceSetting&) = default;
};

// The player's game settings: speeds, skip and effect switches, voices,
// interface options, the confirmation switches and the voice volumes.
// Stored as the text file "ZELConfig.ini".
class CGameConfig {
public:
    // Defaults without voice units; tells the main window.
    CGameConfig();

    // Speeds, effects, voice groups, per-unit entries (one per unit id of
    // `voiceUnits`, when given) and the background voice to their defaults;
    // the window opacity and the interface and confirmation switches stay.
    void ResetValues(const std::vector<std::string>* voiceUnits);
    // ResetValues, then every other member to its default.
    void SetDefaults(const std::vector<std::string>* voiceUnits);
    // Holds each value to its range; the voice modes outside 1..3 become 2.
    void Clamp();
    bool FindVoiceSetting(const std::string& unit, CVoiceSetting& setting) const;

    // Setters that tell the main window (WM_APP+1) after storing.
    void SetMessageSpeed(double value);
    void SetActionSpeed(double value);
    void SetAutoWait(double value);
    void SetBattleSpeed(double value);
    void SetVoiceGroupPlay(bool play);
    void SetVoiceGroupVolume(double volume);
    static void NotifyChanged();

    double MessageSpeed = 1.0;
    double ActionSpeed = 1.0;
    double AutoWait = 1.0;
    double BattleSpeed = 1.0;
    bool IsSystemEffect = true;
    bool IsADVEffect = true;
    bool IsAutoSkip = false;
    bool IsFullSkip = false;
    bool IsVoiceContinue = false;
    int32_t VoicePlay = 3; // 1 none, 2 not in fast auto mode, 3 always
    int32_t VoiceWait = 2;
    bool IsShortSkipAll = false;
    bool IsMissionCheck = true;
    bool missionAuto = false; // not stored
    bool IsBattleDetail = true;
    double WindowOpaque = 1.0;
    bool IsMessageRim = false;
    bool IsHideControl = true;
    bool IsHideArrow = false;
    bool IsAutoShortSkip = false;
    bool IsAutoSave = true;
    bool IsDetailLogVoice = true;
    bool IsSimpleControl = false;
    bool IsSaveAutoSpeed = false;
    bool IsPageWait = false;
    bool IsLoadHead = false;
    bool IsMenuControl = false;
    bool IsCautionSave = true;
    bool IsCautionLoad = true;
    bool IsCautionOverwrite = true;
    bool IsCautionDelete = true;
    bool IsCautionEndGame = true;
    bool IsCautionGoTitle = true;
    bool IsCautionGoGallery = true;
    bool IsCautionPlayScene = true;
    bool IsCautionRestart = true;
    bool IsCautionReturn = true;
    bool IsCautionReselect = true;
    bool IsCautionQuickLoad = true;
    bool IsCautionInitialize = true;
    CVoiceSetting maleGroup;
    CVoiceSetting femaleGroup;
    CVoiceSetting otherGroup;
    std::map<std::string, CVoiceSetting> voices; // by voice unit id
    CVoiceSetting background;
};

// The file's text (CR LF line ends), after clamping the configuration.
std::string FormatConfigIni(CGameConfig& config);
// Defaults (with `voiceUnits`), then the settings of the text; a line whose
// key is not followed by "=" ends the reading. Keys are case-sensitive;
// unit keys only change entries that exist.
void ParseConfigIni(CGameConfig& config, const std::string& text, const std::vector<std::string>* voiceUnits);
// 0 read, 1 the file cannot be opened (the defaults stand).
[[nodiscard]] int ReadConfigIni(CGameConfig& config, const CPath& path, const std::vector<std::string>* voiceUnits);
// Writes through the safe save; 0, or 1 after the "Save Error" box.
[[nodiscard]] int WriteConfigIni(CGameConfig& config, const CPath& path);
