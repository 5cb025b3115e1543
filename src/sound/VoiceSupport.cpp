/*
 * Helpers that tie a voice to the shared output: they find it, create and release mixer buffers on
 * it, and convert times to byte offsets and raw frames to levels. The output is looked up on each
 * call and not kept here.
 */
#include "sound/VoiceSupport.h"

#include "sound/CSoundDecoder.h"
#include "sound/CSoundDevice.h"

#include <algorithm>
#include <cstdlib>

CPlatformAudio* GetSoundOutput() {
    CSoundDevice* device = GetSharedSoundDevice();
    return device ? device->GetAudio() : nullptr;
}

std::shared_ptr<CAudioBuffer> CreateVoiceBuffer(CPlatformAudio& audio, const CSoundDecoder& decoder,
                                                uint32_t bytes, int line) {
    const CWaveFormat& f = *decoder.GetFormat();
    CPcmFormat format;
    format.channels = f.channels;
    format.rate = f.samplesPerSec;
    format.bits = f.bitsPerSample;
    format.blockAlign = f.blockAlign;
    int error = 0;
    auto buffer = audio.GetMixer().CreateBuffer(format, bytes, error);
    if (!buffer) ThrowSoundError(kSourceVoices, line, static_cast<uint32_t>(error));
    return buffer;
}

void ReleaseVoiceBuffer(CPlatformAudio* audio, std::shared_ptr<CAudioBuffer>& buffer) {
    if (!buffer) return;
    // Playback stops before the mixer gives the buffer up; the caller's pointer is null
    // afterwards.
    buffer->Stop();
    if (audio) audio->GetMixer().ReleaseBuffer(buffer);
    buffer.reset();
}

int64_t MsToFrameBytes(const CSoundDecoder& decoder, uint32_t ms) {
    // A block size of 0 would divide by zero below.
    const int64_t align = std::max<int64_t>(decoder.GetBlockAlign(), 1);
    // At 176400 bytes per second and 4-byte frames, 3 ms is 529 bytes, cut to 528.
    return decoder.GetBytesPerSecond() * ms / 1000 / align * align;
}

void FrameLevel(const uint8_t* frame, uint16_t bits, uint16_t channels, uint16_t& left, uint16_t& right) {
    auto level = [bits](const uint8_t* p) -> uint16_t {
        // 8-bit samples are unsigned around 128, so 0 gives 256 and 255 gives 254.
        if (bits == 8) return static_cast<uint16_t>(std::abs(static_cast<int>(p[0]) - 128) * 2);
        const int16_t s = static_cast<int16_t>(p[0] | p[1] << 8);
        // The loudest negative sample doubles to 65536, which must not
        // wrap to silence.
        return static_cast<uint16_t>(std::min(std::abs(static_cast<int>(s)) * 2, 65535));
    };
    // Other channel counts leave both outputs untouched.
    if (channels == 1) {
        left = right = level(frame);
    } else if (channels == 2) {
        left = level(frame);
        right = level(frame + bits / 8);
    }
}
