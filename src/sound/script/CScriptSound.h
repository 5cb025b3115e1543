#pragma once
#include "sound/CSound.h"

#include <cstdint>
#include <memory>
#include <string>

class CSoundGroup;
class CSoundCommand;
class CSoundTimedCommand;

// What sounds and groups have in common: the nodes a sound reference names.
class CSoundNode {
public:
    virtual ~CSoundNode() = default;
    virtual bool IsGroup() const = 0;
};

// The action codes of the sound waits and queries.
enum : int32_t {
    kSoundActionAll = 1,
    kSoundActionPlay = 2,
    kSoundActionVolume = 3,
    kSoundActionPan = 4,
    kSoundActionFrequency = 5,
};

// The sound whose position drives the frame clock while `active`.
struct CSyncSoundState {
    bool active = false;
    std::string name;
    int32_t lastPosition = 0;
};
CSyncSoundState& SyncSoundState();

// Sound output is usable: sound is on in the configuration and the device
// started. The group and manager operations do nothing while it is clear.
bool IsSoundAvailable();
// Tests force the answer (-1 = ask the configuration and the device again).
void SetSoundAvailableOverride(int override);
// The engine's start-up finding (the check screen's sound group, or the
// device check when the diagnosis is off): 0 sound is not available for
// this run, 1 it is, -1 not checked (the engine ended). While it is 0 no
// sound plays even if a device exists; 1 still needs the device.
void SetSoundAvailableFlag(int flag);
int GetSoundAvailableFlag();

// One named sound as scripts see it. Its volume is the product of four
// factors (group, fade, load, own) so that none overwrites another.
class CScriptSound : public CSoundNode {
public:
    CScriptSound();
    ~CScriptSound() override;
    CScriptSound(const CScriptSound&) = delete;
    CScriptSound& operator=(const CScriptSound&) = delete;

    bool IsGroup() const override { return false; }

    // The code of CSound::Load; the sound is kept when it holds the file.
    int Load(const CPath& path, bool forceStatic);
    void Release();
    void Play(bool sync);
    void Stop();

    void SetVolume(double volume);
    void SetGroupVolume(double volume);
    void SetLoadVolume(double volume);
    void SetFadeFactor(double factor);
    void SetPan(double pan);
    // The voice's answer; -1 without a known format; 0 when unchanged.
    int SetFrequency(double factor);
    void ApplyVolume();
    void SetMuteRestart(bool mute);

    void ApplyCommand(const CSoundCommand& command);
    void StepCommands(uint32_t milliseconds);
    bool IsBusy(int32_t action) const;
    // 0xFFFFFFFF = until the sound stops.
    uint32_t GetRestTime(int32_t action) const;

    const std::string& GetName() const { return m_name; }
    std::string GetFullName() const;
    void StartSync();
    void ReleaseSync();

    CSound& GetSound() { return m_sound; }
    CSoundVoice& GetVoice() { return m_sound.GetVoice(); }
    CSoundGroup* GetOwner() const { return m_owner; }
    double GetPan() const { return m_pan; }
    double GetFrequencyFactor() const { return m_frequency; }
    double GetVolume() const { return m_volume; }
    double GetLoadVolume() const { return m_loadVolume; }
    double GetFadeFactor() const { return m_fade; }
    double GetGroupVolume() const { return m_groupVolume; }
    bool IsPlayingFlag() const { return m_playing; }
    bool IsMutedFlag() const { return m_muted; }
    int32_t GetPendingStart() const { return m_pendingStart; }

    // Set by the owner group and the command objects.
    void SetOwner(CSoundGroup* owner, const std::string& name) {
        m_owner = owner;
        m_name = name;
    }
    void SetName(const std::string& name) { m_name = name; }
    void SetMutedFlag(bool muted) { m_muted = muted; }
    void SetPlayingFlag(bool playing) { m_playing = playing; }
    void SetPendingStart(int32_t ms) { m_pendingStart = ms; }
    // Stop, playing cleared, synchronisation dropped: what every stopping
    // command does.
    void StopAndRelease();

private:
    std::unique_ptr<CSoundTimedCommand>& Channel(int32_t kind);
    const CSoundTimedCommand* ChannelFor(int32_t action) const;

    double m_pan = 0;
    double m_frequency = 1;
    double m_volume = 1;
    double m_loadVolume = 1;
    double m_fade = 1;
    double m_groupVolume = 1;
    bool m_playing = false;
    bool m_muted = false;
    int32_t m_pendingStart = 0;
    CSound m_sound;
    std::unique_ptr<CSoundTimedCommand> m_playChannel;
    std::unique_ptr<CSoundTimedCommand> m_volumeChannel;
    std::unique_ptr<CSoundTimedCommand> m_panChannel;
    std::unique_ptr<CSoundTimedCommand> m_frequencyChannel;
    std::string m_name;
    CSoundGroup* m_owner = nullptr;
};
