#pragma once
#include "sound/CSoundVoice.h"

#include <cstdint>
#include <memory>

class CAudioBuffer;
class CPlatformAudio;

// Decodes the whole sound into one buffer at Open; for short effects.
// While muted with virtual play allowed it releases nothing but stops the
// buffer and keeps time by the clock.
class CStaticVoice : public CSoundVoice {
public:
    ~CStaticVoice() override;
    bool Open(CSoundDecoder* decoder) override;
    bool Close() override;
    void Play() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void SetMute(bool mute) override;
    void SetMuteRestart(bool mute) override { SetMute(mute); }
    void PlayFrom(uint32_t ms) override;
    int SetVolume(int volume) override;
    int SetPan(int pan) override;
    int SetFrequency(int hz) override;
    int SetLoop(bool loop) override;
    int SetVirtualPlay(bool allowed) override;
    bool IsOpen() override { return m_open; }
    bool IsPrimed() override { return false; }
    bool IsPaused() override { return m_playing && m_paused; }
    bool IsMuted() override { return m_muted; }
    bool IsPlaying() override;
    bool IsLoop() override { return m_loop; }
    bool IsVirtual() override { return m_muted && m_virtualAllowed && !m_frequencyChanged; }
    bool IsVirtualPlayAllowed() override { return m_virtualAllowed; }
    int GetVolume() override;
    int GetPan() override;
    int GetFrequency() override;
    uint32_t GetLength() override { return m_length; }
    uint32_t GetPositionInPass() override;
    uint32_t GetElapsed() override;
    int GetLevels(uint32_t, uint16_t*, uint16_t*) override { return 1; }
    int GetLevel(uint16_t&, uint16_t&) override { return 1; }

private:
    void ApplyVolume();
    void SeekAndPlay();
    void ReevaluateVirtual(bool wasVirtual);

    CPlatformAudio* m_audio = nullptr;
    std::shared_ptr<CAudioBuffer> m_buffer;
    CSoundDecoder* m_decoder = nullptr;
    int64_t m_totalBytes = 0;
    uint32_t m_length = 0;
    bool m_loop = false;
    uint32_t m_startTick = 0;
    uint32_t m_positionMs = 0;
    uint32_t m_endMs = 0;
    bool m_open = false;
    bool m_playing = false;
    bool m_paused = false;
    bool m_muted = false;
    bool m_virtualAllowed = true;
    bool m_frequencyChanged = false;
    int m_volume = 0;
};
