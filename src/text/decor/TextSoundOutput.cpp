/*
 * Plays the sounds of a text through the host's own output or through one handle of the sound
 * manager. FindTextSoundOutput picks the output and PlayTextSound drives it in a fixed order:
 * load, set the levels, stop, play. The manager's version looks its channel up again on each call
 * and keeps no pointer to it, so a missing group or sound just makes the call do nothing.
 */
#include "text/decor/TextSoundOutput.h"

#include "script/runtime/CScriptHost.h"
#include "sound/CSound.h"
#include "sound/script/CScriptSound.h"
#include "sound/script/CSoundGroup.h"
#include "sound/script/CSoundManager.h"

namespace {
constexpr int kTypingHandle = 0;
} // namespace

CScriptSound* CSoundManagerTextOutput::Channel() {
    if (!IsSoundAvailable()) return nullptr;
    CSoundGroup* group = m_manager.GetSEGroup();
    return group ? group->GetSound(kTypingHandle) : nullptr;
}

void CSoundManagerTextOutput::Load(const CPath& path) {
    if (!IsSoundAvailable()) return;
    CSoundGroup* group = m_manager.GetSEGroup();
    if (!group) return;
    if (!group->HasSound(kTypingHandle)) group->CreateSound(kTypingHandle);
    CScriptSound* sound = group->GetSound(kTypingHandle);
    // Reloading the sound it holds would only stop it: each glyph plays the
    // same typing sound again.
    if (sound && sound->GetSound().IsLoaded() && sound->GetSound().GetPath().Equals(path)) return;
    group->LoadSound(kTypingHandle, path);
}

void CSoundManagerTextOutput::SetVolume(double volume) {
    if (CScriptSound* sound = Channel()) sound->SetVolume(volume);
}

void CSoundManagerTextOutput::SetPan(double pan) {
    if (CScriptSound* sound = Channel()) sound->SetPan(pan);
}

void CSoundManagerTextOutput::SetFrequency(double factor) {
    if (CScriptSound* sound = Channel()) sound->SetFrequency(factor);
}

void CSoundManagerTextOutput::Stop() {
    if (CScriptSound* sound = Channel()) sound->StopAndRelease();
}

void CSoundManagerTextOutput::Play() {
    CScriptSound* sound = Channel();
    if (sound && sound->GetSound().IsLoaded()) sound->Play(false);
}

void PlayTextSound(CTextSoundOutput& output, const CPath& path, bool typingSound) {
    output.Load(path);
    output.SetVolume(1.0);
    // A typing sound keeps whatever pan and frequency are set already.
    if (!typingSound) {
        output.SetPan(0.0);
        output.SetFrequency(1.0);
    }
    // Stopping first lets a sound that is still running start again from its beginning.
    output.Stop();
    output.Play();
}

CTextSoundOutput* FindTextSoundOutput(CScriptHost& host, std::optional<CSoundManagerTextOutput>& storage) {
    if (CTextSoundOutput* own = host.GetTextSoundOutput()) return own;
    CSoundManager* manager = host.GetSoundManager();
    if (!manager) return nullptr;
    // The caller owns the adapter: the pointer is good only while `storage` lives and isn't filled
    // again.
    return &storage.emplace(*manager);
}
