#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CAdvData;
class CAdvPlayer;
class CDecor;
class CGameConfig;
class CGameScene;
class CScriptHost;
class CSoundManager;
class CFilePathRegistry;
class CSubStage;

// The owner of a story event (the adventure layer inside a game scene, or
// the adventure scene) as its players, script node and executors reach it.
// The owner outlives its player and the stages the player builds. The
// defaults answer as an owner with no stages, no player and no reader.
class CAdvControl {
public:
    virtual ~CAdvControl() = default;
    // The decor the players build "System" and "Game" under.
    virtual CDecor* GetRootDecor() { return nullptr; }
    // The game scene that receives "AdvEnd" and the stage requests.
    virtual CGameScene* GetOwnerStage() { return nullptr; }
    virtual CScriptHost* GetScriptHost() { return nullptr; }
    // The children "Game" and "System" when they are SubStages, else null.
    virtual CSubStage* GetGameStage() { return nullptr; }
    virtual CSubStage* GetSystemStage() { return nullptr; }
    virtual CAdvPlayer* GetPlayer() { return nullptr; }
    virtual bool IsAuto() const { return false; }
    // Skipping, or replaying a loaded play up to its position.
    virtual bool IsSkip() const { return false; }
    virtual bool IsLoadSkip() const { return false; }
    virtual double GetAutoSpeed() const { return 1.0; }
    virtual bool IsWaitingForReader() const { return false; }
    virtual bool IsChoice() const { return false; }
    virtual bool IsControlsOff() const { return false; }
    // Whether the reader wait of an auto line waits for its voice at `speed`.
    virtual bool WaitsForVoice(double speed) {
        (void)speed;
        return false;
    }
    // The story record of the play being loaded (its labels, choices and
    // position), or null.
    virtual const CAdvData* GetLoadedAdvData() { return nullptr; }
    // The voices a line started, for the replay button.
    virtual void OnVoiceShown(const std::vector<std::string>& ids, const std::vector<std::string>& voices) {
        (void)ids, (void)voices;
    }
    // Page-end and page-start notices of a segment: the read-text record.
    virtual void MarkTextRead(const std::string& script, int32_t version, const std::string& page, int32_t segment) {
        (void)script, (void)version, (void)page, (void)segment;
    }
    virtual void CheckTextRead(const std::string& script, int32_t version, const std::string& page,
                               int32_t segment) {
        (void)script, (void)version, (void)page, (void)segment;
    }
    // The segment a page reached: the play's position.
    virtual void SetAdvPosition(int32_t segment) { (void)segment; }
    virtual void BeginAdvScene(const std::string& name) { (void)name; }
    virtual void WakeScript() {}
    // Ends a short skip (waking the Game stage with `wake`); false outside one.
    virtual bool EndShortSkip(bool wake) {
        (void)wake;
        return false;
    }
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
