#pragma once
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "core/Timing.h"
#include "core/TokenSet.h"
#include "platform/PlatformAudio.h"
#include "sound/CSoundDevice.h"
#include "../core/TempFolder.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Little-endian RIFF wave bytes; `chunksBefore` and `chunksBetween` are
// inserted whole before "fmt " and between "fmt " and "data".
inline void PutWord(std::string& s, uint32_t v, int bytes = 4) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

inline std::string MakeChunk(const std::string& id, const std::string& body) {
    std::string s = id;
    PutWord(s, static_cast<uint32_t>(body.size()));
    s += body;
    if (body.size() & 1) s.push_back('\0');
    return s;
}

inline std::string MakeFmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                           uint16_t blockAlign = 0, uint32_t perSecond = 0) {
    if (blockAlign == 0) blockAlign = static_cast<uint16_t>(channels * bits / 8);
    if (perSecond == 0) perSecond = rate * blockAlign;
    std::string body;
    PutWord(body, tag, 2);
    PutWord(body, channels, 2);
    PutWord(body, rate);
    PutWord(body, perSecond);
    PutWord(body, blockAlign, 2);
    PutWord(body, bits, 2);
    return body;
}

inline std::string MakeWave(const std::string& fmtBody, const std::string& data,
                            const std::string& before = "", const std::string& between = "") {
    std::string inner = "WAVE" + before + MakeChunk("fmt ", fmtBody) + between + MakeChunk("data", data);
    std::string s = "RIFF";
    PutWord(s, static_cast<uint32_t>(inner.size()));
    return s + inner;
}

inline std::string Pcm16(const std::vector<int16_t>& samples) {
    std::string s;
    for (int16_t v : samples) PutWord(s, static_cast<uint16_t>(v), 2);
    return s;
}

// A mono 16-bit sound whose sample at frame i is a marker of i, so the
// output tells which frame played: (i % 20000) + 1, never 0.
inline std::vector<int16_t> MarkerSamples(uint32_t frames) {
    std::vector<int16_t> v(frames);
    for (uint32_t i = 0; i < frames; ++i) v[i] = static_cast<int16_t>(i % 20000 + 1);
    return v;
}

// The shared device on an offline output, the streaming thread off and the
// engine clock driven by the frames pulled: each Pull advances the clock
// by the frames' duration and then runs the refill inline.
class CSoundTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        InitDefaultTokenSet();
        s_nowMs = 1000000;
        s_frameRest = 0;
        s_tickRest = 0;
        SetClockHooks(&Now, &Sleep);
        SetSoundOutputFactory([] { return CreateOfflineAudio(); });
        SetStreamingThreadEnabled(false);
        AcquireSoundDevice();
    }
    void TearDown() override {
        ReleaseSoundDevice();
        SetStreamingThreadEnabled(true);
        SetSoundOutputFactory(nullptr);
        SetClockHooks(nullptr, nullptr);
        IsAborting = false;
        CTempFolderTest::TearDown();
    }

    // A mono 16-bit wave file of `ms` milliseconds of a flat tone.
    void WriteTone(const std::string& name, uint32_t ms) {
        std::vector<int16_t> samples(ms * 48, 8000);
        WriteNative(name, MakeWave(MakeFmt(1, 1, 48000, 16), Pcm16(samples)));
    }
    // Pulls `frames` stereo frames in steps of 480 (10 ms), ticking the
    // refill every 100 ms of output as the thread would.
    std::vector<int16_t> Pull(uint32_t frames) {
        std::vector<int16_t> out(frames * 2);
        CPlatformAudio* audio = GetSharedSoundDevice()->GetAudio();
        for (uint32_t done = 0; done < frames;) {
            const uint32_t n = std::min<uint32_t>(480, frames - done);
            audio->Pull(out.data() + done * 2, n);
            done += n;
            Advance(n);
        }
        return out;
    }
    // Advances the clock by `frames` of output, ticking every 100 ms.
    void Advance(uint32_t frames) {
        s_frameRest += frames;
        while (s_frameRest >= 48) {
            s_frameRest -= 48;
            ++s_nowMs;
            if (++s_tickRest == 100) {
                s_tickRest = 0;
                TickStreamingVoices();
            }
        }
    }
    static uint32_t NowMs() { return s_nowMs; }
    static void SetNowMs(uint32_t ms) { s_nowMs = ms; }

private:
    static uint32_t Now() { return s_nowMs; }
    static void Sleep(uint32_t ms) { s_nowMs += ms; }
    static inline uint32_t s_nowMs = 0;
    static inline uint32_t s_frameRest = 0;
    static inline uint32_t s_tickRest = 0;
};

inline double Rms(const std::vector<int16_t>& v, size_t first, size_t step) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = first; i < v.size(); i += step, ++n) sum += double(v[i]) * v[i];
    return n ? std::sqrt(sum / n) : 0.0;
}
