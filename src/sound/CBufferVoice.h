#pragma once
#include "sound/CSoundVoice.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CAudioBuffer;
class CPlatformAudio;

// What the static and the stream voice share: one buffer of the shared
// device, the volume kept while muted, and virtual play (a muted voice that
// stops its buffer and keeps time by the clock).
class CBufferVoice : public CSoundVoice {
public:
    int SetPan(int pan) override;
    bool IsOpen() override { return m_open; }
    bool IsPaused() override { return m_playing && m_paused; }
    bool IsMuted() override { return m_muted; }
    bool IsLoop() override { return m_loop; }
    bool IsVirtual() override { return m_muted && CanPlayVirtually(); }
    bool IsVirtualPlayAllowed() override { return m_virtualAllowed; }
    int GetVolume() override;
    int GetPan() override;
    int GetFrequency() override;
    uint32_t GetLength() override { return m_length; }

protected:
    // Whether a mute would make this voice virtual now.
    virtual bool CanPlayVirtually() const { return m_virtualAllowed && !m_frequencyChanged; }
    virtual void StopBuffer() = 0;
    // Plays the buffer from the position the clock names.
    virtual void SeekAndPlay() = 0;
    // GetElapsed without taking the voice's lock.
    virtual uint32_t ElapsedUnlocked() = 0;

    void ApplyVolume();
    // The bodies of the operations; the stream voice runs them under its lock.
    void SetMuteUnlocked(bool mute);
    int SetVolumeUnlocked(int volume);
    int SetFrequencyUnlocked(int hz);
    int SetVirtualPlayUnlocked(bool allowed);
    // After a change that may start or end virtual play while muted.
    void ReevaluateVirtual(bool wasVirtual);

    CPlatformAudio* m_audio = nullptr;
    std::shared_ptr<CAudioBuffer> m_buffer;
    CSoundDecoder* m_decoder = nullptr;
    uint32_t m_length = 0;
    uint32_t m_startTick = 0;
    uint32_t m_positionMs = 0;
    uint32_t m_endMs = 0;
    bool m_open = false;
    // Read by the streaming thread without the voice's lock.
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_loop{false};
    bool m_paused = false;
    bool m_muted = false;
    bool m_virtualAllowed = true;
    bool m_frequencyChanged = false;
    int m_volume = 0;
};
