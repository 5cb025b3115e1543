#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CGameConfig;
class CSoundManager;
class CFilePathRegistry;

// What voice playback asks of the adventure owner whose line it plays (the
// adventure layer or scene): whether it is skipping, whether it runs by
// itself and how fast.
class CAdvControl {
public:
    virtual ~CAdvControl() = default;
    virtual bool IsSkipping() const = 0;
    virtual bool IsAutoMode() const = 0;
    virtual double GetAutoSpeedFactor() const = 0;
};

// The volume of a voice unit of the story: without `apply` its own volume;
// with it, that volume times its group's and its own setting's volume when
// the group and the unit's setting both play, else 0 (a unit without a
// setting is silent). An unknown unit is the voice definitions' "Internal
// Error", a group outside male, female and other this module's.
double ComputeVoiceVolume(CFilePathRegistry& story, const CGameConfig& config, const std::string& unit, bool apply);

// Whether a line may offer its voice again: sound output is usable and some
// file name is neither empty nor "None". The lists pair a character with a
// file; lists of different lengths are an "Internal Error".
bool HasPlayableVoice(const std::vector<std::string>& characters, const std::vector<std::string>& files);

// Plays the voices of one text line in the "System" group under "Voice" of
// `sounds`, each at its character's unit volume, and answers the longest
// length started in milliseconds (0 when none started). With `control` (a
// line as it is read) the configuration's voice mode and the owner's skip
// and auto speed decide whether voices play, and the settings always apply;
// without it (the backlog's replay) they apply when the configuration says
// so for the log. Story and configuration are those of the installed game
// data.
int32_t StartVoicePlayback(CSoundManager* sounds, const CAdvControl* control, const std::vector<std::string>& characters,
                           const std::vector<std::string>& files);
