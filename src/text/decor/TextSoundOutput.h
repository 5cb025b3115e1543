#pragma once
#include "text/decor/TextHost.h"

#include <optional>

class CScriptHost;
class CScriptSound;
class CSoundManager;

// The typing channel of a host with a sound manager: the manager's "SE"
// group, sound handle 0, created when missing. While sound output is
// unavailable every operation does nothing.
class CSoundManagerTextOutput final : public CTextSoundOutput {
public:
    explicit CSoundManagerTextOutput(CSoundManager& manager) : m_manager(manager) {}

    void Load(const CPath& path) override;
    void SetVolume(double volume) override;
    void SetPan(double pan) override;
    void SetFrequency(double factor) override;
    void Stop() override;
    void Play() override;

private:
    CScriptSound* Channel();
    CSoundManager& m_manager;
};

// Plays `path` on `output` from its start: full volume, and for a sound of
// the text (not a typing sound) the centre and the recorded speed.
void PlayTextSound(CTextSoundOutput& output, const CPath& path, bool typingSound);

// The host's own typing channel, or else one over the host's sound manager
// made in `storage`; null when the host has neither.
CTextSoundOutput* FindTextSoundOutput(CScriptHost& host, std::optional<CSoundManagerTextOutput>& storage);
