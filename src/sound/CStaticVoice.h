#pragma once
#include "sound/CBufferVoice.h"

#include <cstdint>

// Decodes the whole sound into one buffer at Open; for short effects.
// While muted with virtual play allowed it releases nothing but stops the
// buffer and keeps time by the clock.
class CStaticVoice : public CBufferVoice {
public:
    ~CStaticVoice() override;
    bool Open(CSoundDecoder* decoder) override;
    bool Close() override;
    void Play() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void SetMute(bool mute) override { SetMuteUnlocked(mute); }
    void SetMuteRestart(bool mute) override { SetMute(mute); }
    void PlayFrom(uint32_t ms) override;
    int SetVolume(int volume) override { return SetVolumeUnlocked(volume); }
    int SetFrequency(int hz) override { return SetFrequencyUnlocked(hz); }
    int SetLoop(bool loop) override;
    int SetVirtualPlay(bool allowed) override { return SetVirtualPlayUnlocked(allowed); }
    bool IsPrimed() override { return false; }
    bool IsPlaying() override;
    uint32_t GetPositionInPass() override;
    uint32_t GetElapsed() override;
    int GetLevels(uint32_t, uint16_t*, uint16_t*) override { return 1; }
    int GetLevel(uint16_t&, uint16_t&) override { return 1; }

protected:
    void StopBuffer() override;
    void SeekAndPlay() override;
    uint32_t ElapsedUnlocked() override { return GetElapsed(); }

private:
    int64_t m_totalBytes = 0;
};
