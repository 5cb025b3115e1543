/*
 * Plays one named script sound through the voice of its CSound and keeps the volume, pan and
 * frequency factors sent to that voice. A command given to ApplyCommand runs at once or is cloned
 * into one of four channels, which StepCommands advances until the clone reports its end. The
 * volume setters meet in ApplyVolume. A sound started in sync also claims the shared sync state,
 * and a stop gives it up only while the state still bears this sound's full name. That name is
 * built from the owner group's path, so the owner must outlive the sound.
 */
#include "sound/script/CScriptSound.h"

#include "engine/EngineServices.h"
#include "core/CSystemConfig.h"
#include "core/ErrorBox.h"
#include "sound/CSoundDecoder.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundVoice.h"
#include "sound/SoundUnits.h"
#include "sound/script/CSoundGroup.h"
#include "sound/script/SoundCommands.h"

#include <algorithm>

namespace {
constexpr int kSourceFile = 20586;
int g_availableOverride = -1;
int g_availableFlag = -1;

// Being [[noreturn]], it can end the default case of IsBusy and GetRestTime without a return value
// there.
[[noreturn]] void InternalError(int line) {
    ThrowFatalError(kSourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}
} // namespace

CSyncSoundState& SyncSoundState() {
    static CSyncSoundState state;
    return state;
}

// The override decides before anything else is asked. A flag of 0 then refuses without looking at
// the device; -1 and 1 both go on to the configuration and the device.
bool IsSoundAvailable() {
    if (g_availableOverride >= 0) return g_availableOverride != 0;
    if (g_availableFlag == 0) return false;
    const CSoundDevice* device = GetSharedSoundDevice();
    return GetSystemConfig().settings.IsUseSound && device && device->GetCreationResult() == 0 && device->GetAudio();
}

void SetSoundAvailableOverride(int override) { g_availableOverride = override; }

// Folds any int into the three states: -5 becomes -1, 7 becomes 1, 0 stays 0.
void SetSoundAvailableFlag(int flag) { g_availableFlag = flag < 0 ? -1 : flag != 0 ? 1 : 0; }

int GetSoundAvailableFlag() { return g_availableFlag; }

CScriptSound::CScriptSound() = default;

CScriptSound::~CScriptSound() {
    // A fault of the streaming thread waits for the next frame's report.
    CSoundFaultDeferral deferral;
    Release();
}

void CScriptSound::StopAndRelease() {
    GetVoice().Stop();
    m_playing = false;
    ReleaseSync();
}

// A file already loaded is reused if it is static, after a stop, or if it is streamed, idle and
// primed. Any other case, such as a stream still playing, goes through the full release and load.
int CScriptSound::Load(const CPath& path, bool forceStatic) {
    if (m_sound.IsLoaded() && m_sound.GetPath().Equals(path)) {
        CSoundVoice& voice = GetVoice();
        bool reuse = false;
        if (!m_sound.IsStreamed()) {
            StopAndRelease();
            reuse = true;
        } else if (!voice.IsPlaying() && voice.IsPrimed()) {
            m_playing = false;
            reuse = true;
        }
        if (reuse) {
            // The setters touch the voice only where a value differs from the default. Load
            // volume, fade and pending start are left as they are on this route.
            SetVolume(1);
            SetPan(0);
            SetFrequency(1);
            return 0;
        }
    }
    Release();
    m_volume = 1;
    m_playing = false;
    m_pendingStart = 0;
    m_pan = 0;
    m_frequency = 1;
    m_loadVolume = 1;
    m_fade = 1;
    ReleaseSync();
    const int code = m_sound.Load(path, forceStatic, true);
    // The factors above were stored directly, so the voice gets their product only here. Group
    // volume and the muted flag are not reset by a load and count in it.
    ApplyVolume();
    return code;
}

// The stop comes first because it and ReleaseSync still use the voice of the loaded sound; Unload
// comes last.
void CScriptSound::Release() {
    StopAndRelease();
    m_playChannel.reset();
    m_volumeChannel.reset();
    m_panChannel.reset();
    m_frequencyChannel.reset();
    m_sound.Unload();
}

// Does nothing while the playing flag is set, so a restart needs a stop, a load or
// SetPlayingFlag(false) first. With syncing off in the configuration, a sync request becomes a
// plain play.
void CScriptSound::Play(bool sync) {
    if (!GetSystemConfig().settings.IsSyncable) sync = false;
    if (m_playing) return;
    m_playing = true;
    CSoundVoice& voice = GetVoice();
    if (sync) {
        if (voice.GetLength() < 2000) ThrowFatalError(kSourceFile, 242, 0, "Sound Error", "サウンド処理中に不正な処理を行いました");
        StartSync();
    } else {
        // A plain play of the sound that was driving the clock ends its synchronisation.
        ReleaseSync();
    }
    if (m_owner && m_owner->GetNotifyTarget()) m_owner->GetNotifyTarget()->OnSoundPlayed(m_sound.GetPath());
    if (m_pendingStart != 0)
        voice.PlayFrom(static_cast<uint32_t>(m_pendingStart));
    else
        voice.Play();
    // The pending start serves one play only; the next one begins normally unless it is set again.
    m_pendingStart = 0;
}

void CScriptSound::Stop() { StopAndRelease(); }

namespace {
// Clamps and stores; true when the stored value changed.
bool Store(double& field, double value, double lo, double hi) {
    value = std::clamp(value, lo, hi);
    // Compared after clamping: 1.5 on a field already at 1 counts as unchanged, and the caller
    // leaves the voice alone.
    if (value == field) return false;
    field = value;
    return true;
}
} // namespace

void CScriptSound::SetVolume(double volume) {
    if (Store(m_volume, volume, 0, 1)) ApplyVolume();
}
void CScriptSound::SetGroupVolume(double volume) {
    if (Store(m_groupVolume, volume, 0, 1)) ApplyVolume();
}
void CScriptSound::SetLoadVolume(double volume) {
    if (Store(m_loadVolume, volume, 0, 1)) ApplyVolume();
}
void CScriptSound::SetFadeFactor(double factor) {
    if (Store(m_fade, factor, 0, 1)) ApplyVolume();
}
void CScriptSound::SetPan(double pan) {
    if (Store(m_pan, pan, -1, 1)) GetVoice().SetPan(PanToDirectSound(m_pan));
}

int CScriptSound::SetFrequency(double factor) {
    if (!Store(m_frequency, factor, 0, 1)) return 0;
    const CSoundDecoder* decoder = m_sound.GetDecoder();
    if (!decoder || !decoder->GetFormat()) return -1;
    // The factor scales the file's own sample rate: 0.5 on a 44100 Hz file asks for 22050.
    return GetVoice().SetFrequency(static_cast<int>(m_frequency * decoder->GetFormat()->samplesPerSec));
}

// With group 0.5, fade 1, load 1 and own 0.5 the factor converted is 0.25. The voice is muted if
// the conversion reports silence or the sound is muted, and the level is sent in either case.
void CScriptSound::ApplyVolume() {
    bool silent = false;
    const int32_t v = VolumeFactorToHundredths(m_groupVolume * m_fade * m_loadVolume * m_volume, silent);
    silent = silent || m_muted;
    m_sound.SetMutedFlag(silent);
    GetVoice().SetMute(silent);
    GetVoice().SetVolume(v);
}

// Follows the same steps as ApplyVolume, but stores the new mute itself and uses the voice's
// SetMuteRestart in place of SetMute.
void CScriptSound::SetMuteRestart(bool mute) {
    m_muted = mute;
    bool silent = false;
    const int32_t v = VolumeFactorToHundredths(m_groupVolume * m_fade * m_loadVolume * m_volume, silent);
    silent = silent || mute;
    m_sound.SetMutedFlag(silent);
    GetVoice().SetMuteRestart(silent);
    GetVoice().SetVolume(v);
}

std::unique_ptr<CSoundTimedCommand>& CScriptSound::Channel(int32_t kind) {
    switch (kind) {
    case kSoundVolumeChannel: return m_volumeChannel;
    case kSoundPanChannel: return m_panChannel;
    case kSoundFrequencyChannel: return m_frequencyChannel;
    default: return m_playChannel;
    }
}

void CScriptSound::ApplyCommand(const CSoundCommand& command) {
    const int32_t kind = command.GetSoundKind();
    if (kind == kSoundInstant) {
        static_cast<const CSoundInstantCommand&>(command).ExecuteOnSound(*this);
        return;
    }
    // Kinds outside the channel range are ignored; without this test Channel would map them to the
    // play channel.
    if (kind < kSoundVolumeChannel || kind > kSoundPlayChannel) return;
    std::unique_ptr<CSoundTimedCommand>& channel = Channel(kind);
    channel.reset();
    channel.reset(static_cast<CSoundTimedCommand*>(command.Clone().release()));
    // The object is held by the channel while it begins: a command that
    // deletes or replaces it finds it there.
    CSoundTimedCommand* clone = channel.get();
    // The step of 0 ms lets a command that is already complete finish here instead of waiting for
    // StepCommands. The channel is compared before each use of the clone, since beginning or
    // stepping may have replaced and destroyed it.
    clone->BeginOnSound(*this);
    if (channel.get() == clone && !clone->StepOnSound(*this, 0) && channel.get() == clone) channel.reset();
}

void CScriptSound::StepCommands(uint32_t milliseconds) {
    for (int32_t kind : {kSoundPlayChannel, kSoundVolumeChannel, kSoundPanChannel, kSoundFrequencyChannel}) {
        std::unique_ptr<CSoundTimedCommand>& channel = Channel(kind);
        CSoundTimedCommand* object = channel.get();
        // Reset only if the channel still holds the object that was stepped; a command put there
        // during the step must survive.
        if (object && !object->StepOnSound(*this, milliseconds) && channel.get() == object) channel.reset();
    }
}

// Callers pass volume, pan or frequency only, so the default stands for frequency.
const CSoundTimedCommand* CScriptSound::ChannelFor(int32_t action) const {
    switch (action) {
    case kSoundActionVolume: return m_volumeChannel.get();
    case kSoundActionPan: return m_panChannel.get();
    default: return m_frequencyChannel.get();
    }
}

bool CScriptSound::IsBusy(int32_t action) const {
    CSoundVoice& voice = const_cast<CSound&>(m_sound).GetVoice();
    switch (action) {
    // The play channel is not counted: a waiting play command alone does not make the sound busy.
    case kSoundActionAll: return voice.IsPlaying() || m_volumeChannel || m_panChannel || m_frequencyChannel;
    case kSoundActionPlay: return voice.IsPlaying();
    case kSoundActionVolume:
    case kSoundActionPan:
    case kSoundActionFrequency: return ChannelFor(action) != nullptr;
    default: InternalError(554);
    }
}

uint32_t CScriptSound::GetRestTime(int32_t action) const {
    CSoundVoice& voice = const_cast<CSound&>(m_sound).GetVoice();
    auto rest = [](const CSoundTimedCommand* c) { return c ? c->GetRestTime() : 0u; };
    switch (action) {
    case kSoundActionAll:
        if (voice.IsPlaying()) return 0xFFFFFFFFu;
        // The longest channel decides: rests of 300, 0 and 1200 give 1200.
        return std::max({rest(m_volumeChannel.get()), rest(m_panChannel.get()), rest(m_frequencyChannel.get())});
    case kSoundActionPlay: return voice.IsPlaying() ? 0xFFFFFFFFu : 0u;
    case kSoundActionVolume:
    case kSoundActionPan:
    case kSoundActionFrequency: return rest(ChannelFor(action));
    default: InternalError(604);
    }
}

// A sound "x" in group "a/b" is "a/b/x"; without an owner, or directly in the root group, it is
// "/x".
std::string CScriptSound::GetFullName() const { return (m_owner ? m_owner->GetPath() : std::string()) + "/" + m_name; }

// Only one sound can hold the state. A later start overwrites the name, after which the former
// holder's ReleaseSync no longer matches and leaves the new one alone.
void CScriptSound::StartSync() {
    if (!m_owner) return;
    GetVoice().SetVirtualPlay(false);
    CSyncSoundState& state = SyncSoundState();
    state.active = true;
    state.name = GetFullName();
    state.lastPosition = 0;
    IsSoundClock = true;
    SetSoundClockName(state.name);
}

// The name test keeps the stop of some other sound from ending the synchronisation.
void CScriptSound::ReleaseSync() {
    CSyncSoundState& state = SyncSoundState();
    if (!m_owner || !state.active) return;
    if (GetFullName() != state.name) return;
    state.active = false;
    IsSoundClock = false;
    GetVoice().SetVirtualPlay(true);
}
