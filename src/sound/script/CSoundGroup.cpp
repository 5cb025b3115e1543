/*
 * Keeps a tree of named groups, each with its sounds, child groups and at most one volume fader.
 * Volume and mute flow downwards: a change is stored in the group, then pushed to its sounds and
 * on to its children, so a sound holds the finished result and need not search the tree when it
 * plays. Update walks the same tree to advance faders, sound commands and replay guards. Sounds
 * join through AdoptSound, which gives them the state that earlier pushes would have given. Many
 * operations return early while IsSoundAvailable is false.
 */
#include "sound/script/CSoundGroup.h"

#include "core/ErrorBox.h"
#include "core/FileLoadError.h"
#include "core/SjisString.h"
#include "sound/CSoundVoice.h"
#include "sound/script/SoundCommands.h"

namespace {
constexpr int kSourceFile = 20590;

[[noreturn]] void InternalError(int line) {
    ThrowFatalError(kSourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}
} // namespace

CSoundGroup::CSoundGroup(int32_t type) : m_type(type) {}

// Clears the sounds directly, since Clear would return early while sound is not available.
CSoundGroup::~CSoundGroup() {
    m_fader.reset();
    // Sounds go before the groups they might report to.
    m_sounds.clear();
    for (auto& [name, group] : m_groups) group->Release();
    m_groups.clear();
}

void CSoundGroup::Update(uint32_t milliseconds) {
    if (!IsSoundAvailable()) return;
    // The fader goes first, so the volume it sets reaches the sounds before their own commands are
    // stepped.
    if (m_fader && !m_fader->StepOnGroup(*this, milliseconds)) m_fader.reset();
    for (auto it = m_sounds.begin(); it != m_sounds.end();) {
        // The iterator moves on before the sound is stepped, so the loop does not depend on this
        // entry's position afterwards.
        CSoundEntry& entry = (it++)->second;
        // Worked out in 64 bits because the milliseconds are unsigned: a guard of 10 less 16 must
        // give -6, held at 0, and not wrap to a huge value.
        entry.replayGuard = std::max<int64_t>(0, int64_t{entry.replayGuard} - milliseconds);
        entry.sound->StepCommands(milliseconds);
    }
    for (auto& [name, group] : m_groups) group->Update(milliseconds);
}

// Drops the sounds of the whole subtree but keeps the group objects; Release removes those too.
void CSoundGroup::Clear() {
    if (!IsSoundAvailable()) return;
    m_sounds.clear();
    for (auto& [name, group] : m_groups) group->Clear();
}

void CSoundGroup::Release() {
    m_fader.reset();
    Clear();
    DeleteChildGroups();
}

void CSoundGroup::DeleteChildGroups() {
    for (auto& [name, group] : m_groups) group->Release();
    m_groups.clear();
}

// Erasing an entry destroys its CScriptSound, whose destructor stops the voice and gives up
// synchronisation.
void CSoundGroup::DeleteNonLooping() {
    std::erase_if(m_sounds, [](auto& item) { return !item.second.sound->GetVoice().IsLoop(); });
    for (auto& [name, group] : m_groups) group->DeleteNonLooping();
}

void CSoundGroup::StopNonLooping() {
    for (auto& [name, entry] : m_sounds)
        if (!entry.sound->GetVoice().IsLoop()) entry.sound->StopAndRelease();
    for (auto& [name, group] : m_groups) group->StopNonLooping();
}

// The group's own flag counts as well, then each ancestor's up to the root.
bool CSoundGroup::IsMutedInTree() const {
    for (const CSoundGroup* g = this; g; g = g->m_parent)
        if (g->m_muted) return true;
    return false;
}

void CSoundGroup::PushMute(bool effective, bool restart) {
    for (auto& [name, entry] : m_sounds) {
        if (restart) {
            entry.sound->SetMuteRestart(effective);
        } else {
            // The flag must be set before ApplyVolume, which reads it to decide whether the voice
            // is silent.
            entry.sound->SetMutedFlag(effective);
            entry.sound->ApplyVolume();
        }
    }
    // A child muted by itself stays muted when the parent is unmuted, as its own flag is added on
    // the way down.
    for (auto& [name, group] : m_groups) group->PushMute(effective || group->m_muted, restart);
}

void CSoundGroup::SetMute(bool mute) {
    if (!IsSoundAvailable() || mute == m_muted) return;
    m_muted = mute;
    // The ancestors are asked too: unmuting a group under a muted parent stores the flag but
    // leaves its sounds silent.
    PushMute(mute || (m_parent && m_parent->IsMutedInTree()), false);
}

void CSoundGroup::SetMuteRestart(bool mute) {
    if (!IsSoundAvailable() || mute == m_muted) return;
    m_muted = mute;
    PushMute(mute || (m_parent && m_parent->IsMutedInTree()), true);
}

// With inherited 0.5 and own 0.8 the sounds get 0.4, and each child takes 0.4 as its inherited
// volume. A child that already has that value is skipped with its whole subtree, because its
// sounds were given the result before.
void CSoundGroup::PushVolume() {
    const double p = m_inherited * m_volume;
    for (auto& [name, entry] : m_sounds) entry.sound->SetGroupVolume(p);
    for (auto& [name, group] : m_groups) {
        if (group->m_inherited == p) continue;
        group->m_inherited = p;
        group->PushVolume();
    }
}

// The value is not clamped here; each sound clamps the product to 0..1 in SetGroupVolume.
void CSoundGroup::SetVolume(double volume) {
    if (!IsSoundAvailable() || volume == m_volume) return;
    m_volume = volume;
    PushVolume();
}

void CSoundGroup::SetOwnVolumeFromFader(double volume) {
    if (!IsSoundAvailable() || volume == m_volume) return;
    m_volume = volume;
    PushVolume();
}

void CSoundGroup::SetInheritedVolume(double volume) {
    if (!IsSoundAvailable() || volume == m_inherited) return;
    m_inherited = volume;
    PushVolume();
}

bool CSoundGroup::HasSound(const std::string& name) const { return IsSoundAvailable() && m_sounds.count(name) != 0; }
// A handle is only another spelling of a name: every int overload goes through IntToString and
// reaches the same entry.
bool CSoundGroup::HasSound(int handle) const { return HasSound(IntToString(handle)); }

// Mute is only switched on here, never off. Clearing the guard lets the first PlaySound through at
// once.
void CSoundGroup::AdoptSound(CSoundEntry& entry, const std::string& name) {
    CScriptSound& sound = *entry.sound;
    sound.SetOwner(this, name);
    if (IsMutedInTree()) {
        sound.SetMutedFlag(true);
        sound.ApplyVolume();
    }
    sound.SetGroupVolume(m_inherited * m_volume);
    entry.replayGuard = 0;
}

// Sounds and child groups share one set of names, so a sound may not take a group's. The two
// numbers let each caller's failures be told apart.
void CSoundGroup::CheckNewSoundName(const std::string& name, int emptyLine, int groupLine) const {
    if (name.empty()) InternalError(emptyLine);
    if (m_groups.count(name)) InternalError(groupLine);
}

void CSoundGroup::CreateSound(const std::string& name) {
    if (!IsSoundAvailable()) return;
    CheckNewSoundName(name, 523, 525);
    // An existing sound is left untouched, with its file and settings.
    if (m_sounds.count(name)) return;
    CSoundEntry& entry = m_sounds[name];
    entry.sound = std::make_unique<CScriptSound>();
    AdoptSound(entry, name);
}
void CSoundGroup::CreateSound(int handle) { CreateSound(IntToString(handle)); }

void CSoundGroup::LoadSound(const std::string& name, const CPath& path) {
    if (!IsSoundAvailable()) return;
    CheckNewSoundName(name, 555, 557);
    CSoundEntry& entry = m_sounds[name];
    // Keeping the existing object lets CScriptSound::Load reuse a file it already holds.
    if (!entry.sound) entry.sound = std::make_unique<CScriptSound>();
    AdoptSound(entry, name);
    const int code = entry.sound->Load(path, false);
    // Code 3 is reported and other failures go to ThrowLoadError; the entry stays in the group in
    // both cases.
    if (code == 3)
        ReportLoadError(kSourceFile, 592, 3, path.GetFullString());
    else if (code != 0)
        ThrowLoadError(kSourceFile, 596, static_cast<uint32_t>(code), path.GetFullString());
}
void CSoundGroup::LoadSound(int handle, const CPath& path) { LoadSound(IntToString(handle), path); }

void CSoundGroup::DeleteSound(const std::string& name) {
    if (IsSoundAvailable()) m_sounds.erase(name);
}
void CSoundGroup::DeleteSound(int handle) { DeleteSound(IntToString(handle)); }

void CSoundGroup::PlaySound(const std::string& name, bool loop, double volume, double pan, double frequency) {
    if (!IsSoundAvailable()) return;
    auto it = m_sounds.find(name);
    // Playing an unknown name is fatal, whereas StopSound passes over an unknown handle.
    if (it == m_sounds.end()) ThrowFatalError(kSourceFile, 625, 0, "Sound Error", "サウンド処理中に不正な処理を行いました");
    CSoundEntry& entry = it->second;
    // Too early a repeat is dropped before any setting changes. With an interval of 50 and updates
    // of 16 ms the guard runs 34, 18, 2, 0, so the fourth update opens it again.
    if (entry.replayGuard > 0) return;
    CScriptSound& sound = *entry.sound;
    sound.SetVolume(volume);
    sound.SetPan(pan);
    if (sound.GetVoice().IsLoop() != loop) sound.GetVoice().SetLoop(loop);
    sound.SetFrequency(frequency);
    sound.Play(false);
    entry.replayGuard = m_replayInterval;
}
void CSoundGroup::PlaySound(int handle, bool loop, double volume, double pan, double frequency) {
    PlaySound(IntToString(handle), loop, volume, pan, frequency);
}

void CSoundGroup::StopSound(int handle) {
    if (CScriptSound* sound = GetSound(handle)) sound->StopAndRelease();
}

// The pointer stays owned by the group and dies with the entry. Null means an unknown name or that
// sound is not available.
CScriptSound* CSoundGroup::FindSound(const std::string& name) {
    if (!IsSoundAvailable()) return nullptr;
    auto it = m_sounds.find(name);
    return it == m_sounds.end() ? nullptr : it->second.sound.get();
}
CScriptSound* CSoundGroup::GetSound(int handle) { return FindSound(IntToString(handle)); }

// Exchanges the sounds under two names, or renames if only one exists. Owner, mute and group
// volume need no update, as both names lie in this group; the replay guard travels with its sound.
void CSoundGroup::SwapSounds(const std::string& a, const std::string& b) {
    if (a == b) return;
    auto ia = m_sounds.find(a);
    auto ib = m_sounds.find(b);
    if (ia == m_sounds.end() && ib == m_sounds.end()) return;
    if (ia != m_sounds.end() && ib != m_sounds.end()) {
        std::swap(ia->second, ib->second);
        ia->second.sound->SetName(a);
        ib->second.sound->SetName(b);
        return;
    }
    auto from = ia != m_sounds.end() ? ia : ib;
    const std::string to = ia != m_sounds.end() ? b : a;
    // Moved out first, because erasing the entry would destroy the sound still in it.
    CSoundEntry moved = std::move(from->second);
    m_sounds.erase(from);
    moved.sound->SetName(to);
    m_sounds[to] = std::move(moved);
}
void CSoundGroup::SwapSounds(int a, int b) {
    if (a != b) SwapSounds(IntToString(a), IntToString(b));
}

// Takes ownership and destroys any sound already under the name. The pointer must not be null, as
// AdoptSound uses it at once.
void CSoundGroup::SetSound(const std::string& name, std::unique_ptr<CScriptSound> sound) {
    if (!IsSoundAvailable()) return;
    CSoundEntry& entry = m_sounds[name];
    entry.sound = std::move(sound);
    AdoptSound(entry, name);
}


// A group runs instant commands and volume commands only; the other kinds are ignored. The step of
// 0 ms ends an already complete fade here.
void CSoundGroup::ApplyCommand(const CSoundCommand& command) {
    switch (command.GetSoundKind()) {
    case kSoundInstant: static_cast<const CSoundInstantCommand&>(command).ExecuteOnGroup(*this); break;
    case kSoundVolumeChannel: {
        m_fader.reset(static_cast<CSoundTimedCommand*>(command.Clone().release()));
        CSoundTimedCommand* fader = m_fader.get();
        fader->BeginOnGroup(*this);
        if (!fader->StepOnGroup(*this, 0) && m_fader.get() == fader) m_fader.reset();
        break;
    }
    default: break;
    }
}

CSoundGroup& CSoundGroup::CreateGroup(const std::string& name, bool mute, int32_t type, double volume) {
    if (name.empty()) InternalError(841);
    if (m_groups.count(name)) InternalError(843);
    if (HasSound(name)) InternalError(845);
    // Type 0 means the type of this group.
    auto owned = std::make_unique<CSoundGroup>(type == 0 ? m_type : type);
    CSoundGroup& group = *owned;
    m_groups[name] = std::move(owned);
    group.m_name = name;
    group.SetVolume(volume);
    group.SetMute(mute);
    group.SetNotifyTarget(m_notify);
    group.SetInheritedVolume(m_volume * m_inherited);
    // The parent is linked last: until then the new group has no sounds, so the calls above only
    // store values and have nothing to push.
    group.m_parent = this;
    return group;
}

// Looks at direct children only, not deeper in the tree.
CSoundGroup* CSoundGroup::FindChildGroup(const std::string& name) {
    auto it = m_groups.find(name);
    return it == m_groups.end() ? nullptr : it->second.get();
}

// Every group keeps its own copy of the pointer, which a sound reads through its owner when
// played. A changed target must therefore be passed down the whole subtree.
void CSoundGroup::SetNotifyTarget(CSoundNotifyTarget* target) {
    m_notify = target;
    for (auto& [name, group] : m_groups) group->SetNotifyTarget(target);
}

// The root gives an empty path whatever its name, so its child "a" is "a" and not "/a", and a
// child "b" of that is "a/b".
std::string CSoundGroup::GetPath() const {
    if (!m_parent) return "";
    const std::string parent = m_parent->GetPath();
    return parent.empty() ? m_name : parent + "/" + m_name;
}
