#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// The sound output: a mixer of ours that sums any number of PCM buffers into
// one 48 kHz stereo 16-bit stream, fed to the audio device by its callback
// (or pulled by hand from the offline device in tests).
//
// A buffer is a ring of PCM bytes (8 or 16 bits, 1 or 2 channels, any rate)
// with a play cursor, looping, a volume in hundredths of a decibel (gain
// 10^(v/2000), −10000 silent .. 0), a pan (−10000 .. 10000; a positive pan
// attenuates the left channel by the same law) and a frequency (0 = the
// format's rate, else 100 .. 200000 Hz, played by linear resampling).
//
// Threads: the owner calls every operation from one thread at a time (the
// voice keeps its own lock); the mixer runs on the device's thread, reads
// only atomics and the bytes ahead of the play cursor, and never waits for
// an owner. Bytes written under Lock become visible to the mixer at Unlock.
// A playing buffer may be written only behind its play cursor; anywhere
// else once Stop has returned.

constexpr uint32_t kMixRate = 48000;
constexpr int kAudioVolumeMin = -10000;
constexpr int kAudioPanMax = 10000;
constexpr uint32_t kAudioFrequencyMin = 100;
constexpr uint32_t kAudioFrequencyMax = 200000;

// Result codes of buffer operations (0 = success).
enum : int {
    kAudioOk = 0,
    kAudioInvalidParam = 1,  // a value outside its range, a bad format or size
    kAudioNoDevice = 2,      // the device could not be opened
    kAudioOutOfMemory = 3,
};

struct CPcmFormat {
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    uint16_t blockAlign = 0;
    // 1 or 2 channels, 8 or 16 bits, a rate within the frequency range and
    // a block align that matches.
    bool IsPlayable() const;
};

class CAudioMixer;

class CAudioBuffer {
public:
    ~CAudioBuffer();
    CAudioBuffer(const CAudioBuffer&) = delete;
    CAudioBuffer& operator=(const CAudioBuffer&) = delete;

    const CPcmFormat& GetFormat() const { return m_format; }
    uint32_t GetSize() const { return m_size; }

    // Gives the bytes [offset, offset + bytes) as one or two regions (the
    // second after the wrap). False for a size beyond the buffer.
    bool Lock(uint32_t offset, uint32_t bytes, uint8_t*& first, uint32_t& firstBytes,
              uint8_t*& second, uint32_t& secondBytes);
    // Publishes what was written to the mixer.
    void Unlock();

    void Play(bool loop);
    // When it returns the mixer reads the bytes no more (a mix that was
    // reading them has ended) until the next Play.
    void Stop();
    bool IsPlaying() const;
    // The byte the listener hears now (whole frames), interpolated between
    // mixes by the clock; never ahead of what the mixer has read.
    uint32_t GetPlayCursor() const;
    // Moves the cursor (to a whole frame at or below `offset`).
    void SetPlayCursor(uint32_t offset);

    [[nodiscard]] int SetVolume(int volume);
    int GetVolume() const;
    [[nodiscard]] int SetPan(int pan);
    int GetPan() const;
    [[nodiscard]] int SetFrequency(uint32_t hz);
    // The playing rate in Hz (the format's when 0 was set).
    uint32_t GetFrequency() const;

private:
    friend class CAudioMixer;
    CAudioBuffer(CAudioMixer& mixer, const CPcmFormat& format, uint32_t size);
    void UpdateGains();

    CAudioMixer& m_mixer;
    CPcmFormat m_format;
    uint32_t m_size;
    uint32_t m_frames;
    std::unique_ptr<uint8_t[]> m_bytes;
    // Cursor in frames, 32.32 fixed point. Written by the mixer with a
    // compare-exchange, so a move by the owner during a mix wins.
    std::atomic<uint64_t> m_cursor{0};
    // The cursor when the last mix began, for interpolation.
    std::atomic<uint64_t> m_cursorAtMix{0};
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_loop{false};
    std::atomic<int> m_volume{0};
    std::atomic<int> m_pan{0};
    std::atomic<uint32_t> m_frequency{0};
    std::atomic<float> m_gainLeft{1.0f};
    std::atomic<float> m_gainRight{1.0f};
    // Step per output frame, 32.32.
    std::atomic<uint64_t> m_step{0};
    std::atomic<uint32_t> m_published{0};
};

// Sums the buffers. One instance per device.
class CAudioMixer {
public:
    CAudioMixer();
    ~CAudioMixer();

    // A new silent, stopped buffer. Null with `error` set on a bad format or
    // size (at most 64 MiB).
    std::shared_ptr<CAudioBuffer> CreateBuffer(const CPcmFormat& format, uint32_t size, int& error);
    // Takes the buffer out of the mix; after the call the mixer holds no
    // reference and never touches it again.
    void ReleaseBuffer(const std::shared_ptr<CAudioBuffer>& buffer);

    // Mixes `frames` stereo frames into `out` (interleaved 16-bit), advancing
    // every playing buffer. Called by the device; allocates nothing, takes
    // no lock.
    void Mix(int16_t* out, uint32_t frames);
    // Returns once the mix running at the call, if any, has ended.
    void WaitForMix() const;

    // Clock used to interpolate play cursors: nanoseconds of a monotonic
    // clock, or null (cursors then move only by whole mixes, as in tests).
    void SetClock(uint64_t (*nowNs)());

private:
    friend class CAudioBuffer;
    uint64_t InterpolatedFrames() const;

    struct CState;
    std::unique_ptr<CState> m_state;
};

// The output device. Both kinds own one mixer.
class CPlatformAudio {
public:
    virtual ~CPlatformAudio() = default;
    CAudioMixer& GetMixer() { return m_mixer; }
    // Pulls frames by hand (the offline device); the real device ignores it.
    virtual void Pull(int16_t* out, uint32_t frames) { m_mixer.Mix(out, frames); }

protected:
    CAudioMixer m_mixer;
};

// One SDL audio device, 48 kHz stereo 16-bit, fed by its callback. Null and
// `error` = kAudioNoDevice when SDL audio cannot be opened.
std::unique_ptr<CPlatformAudio> CreateSdlAudio(int& error);
// No device: the caller pulls frames with Pull.
std::unique_ptr<CPlatformAudio> CreateOfflineAudio();

// A thread that calls `tick` every `periodMs` until it is destroyed; the
// destructor waits for a running tick to end.
class CPeriodicThread {
public:
    CPeriodicThread(uint32_t periodMs, void (*tick)(void* context), void* context);
    ~CPeriodicThread();
    CPeriodicThread(const CPeriodicThread&) = delete;
    CPeriodicThread& operator=(const CPeriodicThread&) = delete;
    bool IsRunning() const;

private:
    struct CState;
    std::unique_ptr<CState> m_state;
};
