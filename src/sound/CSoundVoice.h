#pragma once
#include <cstdint>

class CSoundDecoder;

// Plays the PCM of one decoder through one buffer of the shared device.
// Volumes are hundredths of a decibel (−10000 .. 0), pans −10000 .. 10000,
// frequencies Hz. Every voice holds a reference on the shared device for
// its whole life. All calls come from the main thread.
class CSoundVoice {
public:
    CSoundVoice();
    virtual ~CSoundVoice();
    CSoundVoice(const CSoundVoice&) = delete;
    CSoundVoice& operator=(const CSoundVoice&) = delete;

    // Attaches the decoder (borrowed) and fills the buffer; false without a
    // device or decoder.
    virtual bool Open(CSoundDecoder* decoder) = 0;
    virtual bool Close() = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void SetMute(bool mute) = 0;
    virtual void SetMuteRestart(bool mute) = 0;
    virtual void PlayFrom(uint32_t ms) = 0;
    virtual int SetVolume(int volume) = 0;
    virtual int SetPan(int pan) = 0;
    virtual int SetFrequency(int hz) = 0;
    virtual int SetLoop(bool loop) = 0;
    virtual int SetVirtualPlay(bool allowed) = 0;
    virtual bool IsOpen() = 0;
    virtual bool IsPrimed() = 0;
    virtual bool IsPaused() = 0;
    virtual bool IsMuted() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsLoop() = 0;
    virtual bool IsVirtual() = 0;
    virtual bool IsVirtualPlayAllowed() = 0;
    virtual int GetVolume() = 0;
    virtual int GetPan() = 0;
    virtual int GetFrequency() = 0;
    virtual uint32_t GetLength() = 0;
    virtual uint32_t GetPositionInPass() = 0;
    virtual uint32_t GetElapsed() = 0;
    // Levels of `frames` sample frames from the play cursor: 0; 1 no
    // position; 2 the buffer could not be read.
    virtual int GetLevels(uint32_t frames, uint16_t* left, uint16_t* right) = 0;
    virtual int GetLevel(uint16_t& left, uint16_t& right) = 0;
};

// Stands in while nothing is loaded: queries answer 0 or false, setters 1.
class CNullVoice : public CSoundVoice {
public:
    bool Open(CSoundDecoder*) override { return false; }
    bool Close() override { return false; }
    void Play() override {}
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void SetMute(bool) override {}
    void SetMuteRestart(bool) override {}
    void PlayFrom(uint32_t) override {}
    int SetVolume(int) override { return 1; }
    int SetPan(int) override { return 1; }
    int SetFrequency(int) override { return 1; }
    int SetLoop(bool) override { return 1; }
    int SetVirtualPlay(bool) override { return 1; }
    bool IsOpen() override { return false; }
    bool IsPrimed() override { return false; }
    bool IsPaused() override { return false; }
    bool IsMuted() override { return false; }
    bool IsPlaying() override { return false; }
    bool IsLoop() override { return false; }
    bool IsVirtual() override { return false; }
    bool IsVirtualPlayAllowed() override { return false; }
    int GetVolume() override { return 0; }
    int GetPan() override { return 0; }
    int GetFrequency() override { return 0; }
    uint32_t GetLength() override { return 0; }
    uint32_t GetPositionInPass() override { return 0; }
    uint32_t GetElapsed() override { return 0; }
    int GetLevels(uint32_t, uint16_t*, uint16_t*) override { return 1; }
    int GetLevel(uint16_t&, uint16_t&) override { return 1; }
};
