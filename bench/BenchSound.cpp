// One second of 48 kHz stereo output mixed from 16 voices of mixed rates and
// formats with volume and pan: our mixer beside SDL's audio streams (rate
// and format conversion) followed by SDL_MixAudioFormat. The report's
// items_per_second is output frames per second; one second of sound is
// 48,000 frames, so 1 % of a core is 4.8 M frames per second.

#include "platform/PlatformAudio.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kVoices = 16;
constexpr uint32_t kFrames = 48000;

struct CVoiceShape {
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;
    int volume; // hundredths of a dB
    int pan;
};

CVoiceShape VoiceShape(int i) {
    static const uint32_t rates[] = {44100, 22050, 48000, 32000, 11025, 24000, 16000, 8000};
    return {rates[i % 8], static_cast<uint16_t>(i % 2 + 1), static_cast<uint16_t>(i % 3 == 0 ? 8 : 16),
            -100 * (i % 7), (i % 5 - 2) * 1500};
}

// Two seconds of a tone in the voice's format, so a second of output never
// runs out whatever the rate.
std::vector<uint8_t> Pcm(const CVoiceShape& s) {
    const size_t frames = s.rate * 2;
    std::vector<uint8_t> bytes(frames * s.channels * s.bits / 8);
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < s.channels; ++c) {
            const double v = std::sin(i * 0.05 * (c + 1)) * 0.3;
            const size_t k = i * s.channels + c;
            if (s.bits == 8) {
                bytes[k] = static_cast<uint8_t>(128 + v * 127);
            } else {
                const auto x = static_cast<int16_t>(v * 32767);
                std::memcpy(&bytes[k * 2], &x, 2);
            }
        }
    }
    return bytes;
}

void BM_Mix16_ours(benchmark::State& state) {
    CAudioMixer mixer;
    std::vector<std::shared_ptr<CAudioBuffer>> buffers;
    for (int i = 0; i < kVoices; ++i) {
        const CVoiceShape s = VoiceShape(i);
        const std::vector<uint8_t> pcm = Pcm(s);
        CPcmFormat format;
        format.channels = s.channels;
        format.rate = s.rate;
        format.bits = s.bits;
        format.blockAlign = static_cast<uint16_t>(s.channels * s.bits / 8);
        int error = 0;
        auto buffer = mixer.CreateBuffer(format, static_cast<uint32_t>(pcm.size()), error);
        uint8_t* a = nullptr;
        uint8_t* b = nullptr;
        uint32_t na = 0;
        uint32_t nb = 0;
        buffer->Lock(0, static_cast<uint32_t>(pcm.size()), a, na, b, nb);
        std::memcpy(a, pcm.data(), na);
        buffer->Unlock();
        (void)buffer->SetVolume(s.volume);
        (void)buffer->SetPan(s.pan);
        buffer->Play(true);
        buffers.push_back(buffer);
    }
    std::vector<int16_t> out(kFrames * 2);
    for (auto _ : state) {
        // The device asks for 1024 frames at a time.
        for (uint32_t done = 0; done < kFrames; done += 1024)
            mixer.Mix(out.data() + done * 2, std::min<uint32_t>(1024, kFrames - done));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

void BM_Mix16_sdl(benchmark::State& state) {
    struct CSdlVoice {
        SDL_AudioStream* stream;
        std::vector<uint8_t> pcm;
        size_t offset;
        int volume; // 0..128
    };
    std::vector<CSdlVoice> voices;
    for (int i = 0; i < kVoices; ++i) {
        const CVoiceShape s = VoiceShape(i);
        SDL_AudioStream* stream = SDL_NewAudioStream(s.bits == 8 ? AUDIO_U8 : AUDIO_S16SYS,
                                                     static_cast<Uint8>(s.channels), static_cast<int>(s.rate),
                                                     AUDIO_S16SYS, 2, static_cast<int>(kMixRate));
        const int volume = static_cast<int>(std::lround(128 * std::pow(10.0, s.volume / 2000.0)));
        voices.push_back({stream, Pcm(s), 0, volume});
    }
    std::vector<int16_t> out(kFrames * 2);
    std::vector<uint8_t> converted(kFrames * 4);
    for (auto _ : state) {
        std::memset(out.data(), 0, out.size() * 2);
        for (uint32_t done = 0; done < kFrames; done += 1024) {
            const uint32_t n = std::min<uint32_t>(1024, kFrames - done);
            for (CSdlVoice& v : voices) {
                // Feed what the stream needs for n output frames, then mix.
                while (SDL_AudioStreamAvailable(v.stream) < static_cast<int>(n * 4)) {
                    const size_t chunk = std::min<size_t>(4096, v.pcm.size() - v.offset);
                    SDL_AudioStreamPut(v.stream, v.pcm.data() + v.offset, static_cast<int>(chunk));
                    v.offset = (v.offset + chunk) % v.pcm.size();
                }
                const int got = SDL_AudioStreamGet(v.stream, converted.data(), static_cast<int>(n * 4));
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data() + done * 2), converted.data(),
                                   AUDIO_S16SYS, static_cast<Uint32>(got), v.volume);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    for (CSdlVoice& v : voices) SDL_FreeAudioStream(v.stream);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

} // namespace

BENCHMARK(BM_Mix16_ours)->Name("BM_Mix16/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16_sdl)->Name("BM_Mix16/sdl")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
