/*
 * Carries out the compiled sound commands on sounds and groups. Instant commands do their work in
 * one Execute call; timed ones take their starting value in Begin and then Step writes a new value
 * per call until it returns false. Begin must therefore come before the first Step. The ramps for
 * volume, pan and frequency share one stepping routine, while play and stop both drive the sound's
 * fade factor, which is separate from its volume.
 */
#include "sound/script/SoundCommands.h"

#include "core/CBinaryStream.h"
#include "core/ErrorBox.h"
#include "core/FileLoadError.h"
#include "core/SjisString.h"
#include "sound/CSoundVoice.h"
#include "sound/script/CSoundGroup.h"
#include "sound/script/CSoundManager.h"

#include <algorithm>

namespace {
constexpr int kLoadSource = 20412;
constexpr int kPlaySource = 20418;
constexpr int kPreloadSource = 20420;
constexpr int kRepeatSource = 20426;
constexpr int kGroupSource = 20408;
constexpr int kNameSource = 20406;

// Being noreturn, it can end a switch's default branch in functions that must return a value.
[[noreturn]] void InternalError(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// A sound without an owner gives 0, so the Auto modes treat it as not being music.
int32_t OwnerType(const CScriptSound& sound) { return sound.GetOwner() ? sound.GetOwner()->GetType() : 0; }

bool HoldsFile(const CScriptSound& sound, const CPath& path) {
    CScriptSound& s = const_cast<CScriptSound&>(sound);
    return s.GetSound().IsLoaded() && s.GetSound().GetPath().Equals(path);
}

// Walks `path` ("a/b/c") from `group` down to the group holding the last
// name; a missing group is the fatal fault at `line`.
CSoundGroup& DescendPath(CSoundGroup& group, const std::string& path, std::string& last, int sourceFile, int line) {
    CSoundGroup* at = &group;
    std::string rest = path;
    for (int slash = SjisFindChar(rest, '/'); slash >= 0; slash = SjisFindChar(rest, '/')) {
        at = at->FindChildGroup(rest.substr(0, static_cast<size_t>(slash)));
        if (!at) InternalError(sourceFile, line);
        rest = rest.substr(static_cast<size_t>(slash) + 1);
    }
    last = rest;
    return *at;
}

// Code 0 is success; 3 goes to the reporting call and any other code to the throwing one, each
// with its own line number.
void LoadWithCodes(CScriptSound& sound, const CPath& path, bool forceStatic, int sourceFile, int reportLine, int fatalLine) {
    const int code = sound.Load(path, forceStatic);
    if (code == 3)
        ReportLoadError(sourceFile, reportLine, 3, path.GetFullString());
    else if (code != 0)
        ThrowLoadError(sourceFile, fatalLine, static_cast<uint32_t>(code), path.GetFullString());
}

void TransferPath(CBinaryStream& stream, CPath& path) {
    std::string text = path.GetText();
    stream.TransferString(text);
    // The path is rebuilt only on reading; on writing the text has merely been copied out.
    if (stream.IsReading()) path = CPath(text);
}

void TransferTween(CBinaryStream& stream, CTween& tween) { tween.Serialize(stream); }
} // namespace

// Continue keeps the file if the same path is already loaded; Auto does so only in a music group
// and otherwise loads again.
bool KeepsLoadedFile(const CScriptSound& sound, const CPath& path, int32_t overlap, int sourceFile, int line) {
    switch (overlap) {
    case kOverlapReplay: return false;
    case kOverlapContinue: return HoldsFile(sound, path);
    case kOverlapAuto: return OwnerType(sound) == kMusicGroupType && HoldsFile(sound, path);
    default: InternalError(sourceFile, line);
    }
}

bool LoopForRepeatMode(const CScriptSound& sound, int32_t mode, int sourceFile, int line) {
    switch (mode) {
    case kRepeatOnce: return false;
    case kRepeatLoop: return true;
    case kRepeatAuto: return OwnerType(sound) == kMusicGroupType;
    default: InternalError(sourceFile, line);
    }
}

bool CSoundTimedCommand::Advance(uint32_t ms, double from, double to, double lo, double hi, double& value) {
    // The sum is made in 64 bits so that a large step cannot wrap, then capped at the total: 900 +
    // 200 of 1000 gives 1000.
    m_tween.current = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{m_tween.current} + ms, m_tween.total));
    value = std::clamp(m_tween.Interpolate(from, to), lo, hi);
    // The value is computed before this test, so the last step still delivers the end value. A
    // total of 0 finishes on the first step.
    return m_tween.current < m_tween.total;
}

void CSoundRampCommand::Serialize(CBinaryStream& stream) {
    uint8_t relative = m_relative ? 1 : 0;
    // The end points travel too, so a ramp stored halfway keeps its range. The order is the stored
    // layout and serves both directions.
    stream.Transfer(m_target).Transfer(relative).Transfer(m_from).Transfer(m_to);
    m_relative = relative != 0;
    TransferTween(stream, m_tween);
}

void CSoundFadeCommand::BeginOnGroup(CSoundGroup& group) { BeginFrom(group.GetOwnVolume()); }
void CSoundFadeCommand::BeginOnSound(CScriptSound& sound) { BeginFrom(sound.GetVolume()); }

// The clamp acts on the value, not the target: a relative +0.7 from 0.5 aims at 1.2 and stays at 1
// once it gets there.
bool CSoundFadeCommand::StepOnGroup(CSoundGroup& group, uint32_t ms) {
    return StepRamp(ms, 0, 1, [&group](double v) { group.SetOwnVolumeFromFader(v); });
}

bool CSoundFadeCommand::StepOnSound(CScriptSound& sound, uint32_t ms) {
    return StepRamp(ms, 0, 1, [&sound](double v) { sound.SetVolume(v); });
}

void CSoundPanCommand::BeginOnSound(CScriptSound& sound) { BeginFrom(sound.GetPan()); }
bool CSoundPanCommand::StepOnSound(CScriptSound& sound, uint32_t ms) {
    return StepRamp(ms, -1, 1, [&sound](double v) { sound.SetPan(v); });
}

void CSoundFrequencyCommand::BeginOnSound(CScriptSound& sound) { BeginFrom(sound.GetFrequencyFactor()); }
bool CSoundFrequencyCommand::StepOnSound(CScriptSound& sound, uint32_t ms) {
    return StepRamp(ms, 0, 1, [&sound](double v) { (void)sound.SetFrequency(v); });
}

// The numbers are clamped here, but the repeat and overlap modes are not checked until
// BeginOnSound, where an unknown one is fatal.
CSoundPlayCommand::CSoundPlayCommand(const CSoundPlayParameters& p)
    : CSoundTimedCommand(p.timeMs, p.easing), m_volume(std::clamp(p.volume, 0.0, 1.0)),
      m_pan(std::clamp(p.pan, -1.0, 1.0)), m_frequency(std::clamp(p.frequency, 0.0, 1.0)), m_repeat(p.repeat),
      m_overlap(p.overlap), m_sync(p.sync) {}

void CSoundPlayCommand::BeginOnSound(CScriptSound& sound) {
    m_fadeFrom = 0;
    m_fadeTo = 1;
    // Worked out before the restart decision, so a bad repeat mode is fatal even when the sound
    // would just play on.
    const bool loop = LoopForRepeatMode(sound, m_repeat, kPlaySource, 118);
    bool restart = true;
    switch (m_overlap) {
    case kOverlapReplay: restart = true; break;
    case kOverlapContinue: restart = !sound.IsPlayingFlag(); break;
    case kOverlapAuto: restart = OwnerType(sound) == kMusicGroupType ? !sound.IsPlayingFlag() : true; break;
    default: InternalError(kPlaySource, 143);
    }
    // When the sound plays on, the new volume, pan, frequency and loop are ignored, and this flag
    // makes the first step end the command without touching the fade factor.
    m_fadeActive = restart;
    if (!restart) return;
    if (sound.IsPlayingFlag()) sound.StopAndRelease();
    CSoundVoice& voice = sound.GetVoice();
    if (voice.IsLoop() != loop) voice.SetLoop(loop);
    sound.SetVolume(m_volume);
    sound.SetPan(m_pan);
    sound.SetFrequency(m_frequency);
    // With a fade time the factor must be 0 before Play, or the sound would be heard at full level
    // until the first step.
    sound.SetFadeFactor(m_tween.total != 0 ? 0.0 : 1.0);
    sound.Play(m_sync);
}

bool CSoundPlayCommand::StepOnSound(CScriptSound& sound, uint32_t ms) {
    if (!m_fadeActive) return false;
    double value = 0;
    const bool going = Advance(ms, m_fadeFrom, m_fadeTo, 0, 1, value);
    sound.SetFadeFactor(value);
    return going;
}

void CSoundPlayCommand::Serialize(CBinaryStream& stream) {
    uint8_t sync = m_sync ? 1 : 0;
    stream.Transfer(m_volume).Transfer(m_pan).Transfer(m_frequency).Transfer(m_repeat).Transfer(m_overlap).Transfer(sync);
    m_sync = sync != 0;
}

void CSoundStopCommand::BeginOnSound(CScriptSound& sound) { m_from = sound.GetFadeFactor(); }

bool CSoundStopCommand::StepOnSound(CScriptSound& sound, uint32_t ms) {
    // Without a fade time the sound is stopped on the first step, not in BeginOnSound.
    if (m_tween.total > 0) {
        double value = 0;
        const bool going = Advance(ms, m_from, 0, 0, 1, value);
        sound.SetFadeFactor(value);
        if (going) return true;
    }
    sound.StopAndRelease();
    return false;
}

void CSoundClearCommand::ExecuteOnSound(CScriptSound& sound) const {
    // The name is passed as a copy because the sound that supplies it is destroyed by the call;
    // `sound` must not be used afterwards.
    if (CSoundGroup* owner = sound.GetOwner()) owner->DeleteSound(std::string(sound.GetName()));
}

void CSoundPauseCommand::ExecuteOnSound(CScriptSound& sound) const {
    sound.GetVoice().Pause();
    // With the flag down, a later play command in Continue mode starts the sound afresh instead of
    // leaving it paused.
    sound.SetPlayingFlag(false);
    sound.ReleaseSync();
}

void CSoundResumeCommand::ExecuteOnSound(CScriptSound& sound) const {
    sound.GetVoice().Resume();
    // Taken from the voice and not simply set to true, so resuming a voice that does not play
    // leaves the flag down.
    sound.SetPlayingFlag(sound.GetVoice().IsPlaying());
}

void CSoundSeekCommand::ExecuteOnSound(CScriptSound& sound) const {
    sound.SetPendingStart(m_position);
    // A negative position is raised to 0 first, since the cast would turn -1 into 4294967295. A
    // voice that is not playing is not started.
    if (sound.GetVoice().IsPlaying()) sound.GetVoice().PlayFrom(static_cast<uint32_t>(std::max(0, m_position)));
}
void CSoundSeekCommand::Serialize(CBinaryStream& stream) { stream.Transfer(m_position); }

void CSoundRepeatCommand::ExecuteOnSound(CScriptSound& sound) const {
    const bool loop = LoopForRepeatMode(sound, m_mode, kRepeatSource, 84);
    if (sound.GetVoice().IsLoop() != loop) sound.GetVoice().SetLoop(loop);
}
void CSoundRepeatCommand::Serialize(CBinaryStream& stream) { stream.Transfer(m_mode); }

void CSoundSwapCommand::ExecuteOnSound(CScriptSound& sound) const {
    if (CSoundGroup* owner = sound.GetOwner()) owner->SwapSounds(std::string(sound.GetName()), m_other);
}

// Only the last name is created: "a/b" makes b inside a, and a missing a is fatal.
void CSoundCreateGroupCommand::ExecuteOnGroup(CSoundGroup& group) const {
    std::string last;
    CSoundGroup& at = DescendPath(group, m_path, last, kGroupSource, 78);
    at.CreateGroup(last, false, 0, m_volume);
}

void CSoundNameCommand::ExecuteOnGroup(CSoundGroup& group) const {
    CSoundGroup* start = &group;
    std::string path = m_channel;
    // At the root the channel is a full reference whose first part picks a standard group; in any
    // other group it is a path relative to that group.
    if (!group.GetParent()) {
        int32_t type = 0;
        ParseSoundReference(m_channel, type, path);
        static const char* const kNames[] = {"SE", "BGM", "Voice", "System", "Other"};
        // Type 3 picks kNames[1], "BGM". Type 1, which stands for all five groups, gives null and
        // is fatal, because a new sound needs a single place.
        start = type >= 2 && type <= 6 ? group.FindChildGroup(kNames[type - 2]) : nullptr;
        if (!start) InternalError(kNameSource, 83);
    }
    std::string last;
    DescendPath(*start, path, last, kNameSource, 101).CreateSound(last);
}

void CSoundLoadFileCommand::ExecuteOnSound(CScriptSound& sound) const {
    if (m_path.GetText().empty()) return;
    // Keeping the file skips the load volume as well, so the sound retains its earlier one.
    if (KeepsLoadedFile(sound, m_path, m_overlap, kLoadSource, 100)) return;
    LoadWithCodes(sound, m_path, m_buffer == kBufferStatic, kLoadSource, 116, 121);
    sound.SetLoadVolume(m_loadVolume);
}

void CSoundLoadFileCommand::Serialize(CBinaryStream& stream) {
    TransferPath(stream, m_path);
    stream.Transfer(m_overlap).Transfer(m_buffer).Transfer(m_loadVolume);
}

CSoundPreloadCommand::CSoundPreloadCommand(const CSoundLoadFileCommand& load)
    : m_path(load.GetPath()), m_overlap(load.GetOverlap()) {}

// A copy never shares the sound read ahead: it reads its own.
CSoundPreloadCommand::CSoundPreloadCommand(const CSoundPreloadCommand& other)
    : CSoundInstantCommand(other), m_path(other.m_path), m_overlap(other.m_overlap) {}

// Defined here, where CScriptSound is complete; the header only forward-declares it.
CSoundPreloadCommand::~CSoundPreloadCommand() = default;

void CSoundPreloadCommand::Preload() {
    if (m_path.GetText().empty()) return;
    // The earlier sound is released before the new one is made, so the two are not held at once.
    m_preloaded.reset();
    m_preloaded = std::make_unique<CScriptSound>();
    const int code = m_preloaded->Load(m_path, false);
    if (code == 3)
        ReportLoadError(kPreloadSource, 145, 3, m_path.GetFullString());
    else if (code != 0)
        ThrowLoadError(kPreloadSource, 150, static_cast<uint32_t>(code), m_path.GetFullString());
}

void CSoundPreloadCommand::ExecuteOnSound(CScriptSound& sound) const {
    if (m_path.GetText().empty()) return;
    if (KeepsLoadedFile(sound, m_path, m_overlap, kPreloadSource, 88)) return;
    // The move empties m_preloaded although the method is const, so a second run finds nothing
    // read ahead and loads from the file, as does a sound without an owner.
    if (m_preloaded && sound.GetOwner()) {
        // The target is deleted by SetSound: nothing may touch it afterwards.
        sound.GetOwner()->SetSound(std::string(sound.GetName()), std::move(m_preloaded));
        return;
    }
    LoadWithCodes(sound, m_path, false, kPreloadSource, 105, 110);
}

void CSoundPreloadCommand::Serialize(CBinaryStream& stream) {
    TransferPath(stream, m_path);
    stream.Transfer(m_overlap);
}
