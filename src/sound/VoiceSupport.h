#pragma once
#include "platform/PlatformAudio.h"

#include <cstdint>
#include <memory>

class CSoundDecoder;

// Helpers shared by the voice kinds.

// The shared device's output, null when there is none or it failed.
CPlatformAudio* GetSoundOutput();
// A buffer of `bytes` in the decoder's format; the fatal "Sound Error" with
// the mixer's code when it cannot be made.
std::shared_ptr<CAudioBuffer> CreateVoiceBuffer(CPlatformAudio& audio, const CSoundDecoder& decoder,
                                                uint32_t bytes, int line);
void ReleaseVoiceBuffer(CPlatformAudio* audio, std::shared_ptr<CAudioBuffer>& buffer);
// Byte offset of `ms`, rounded down to a whole frame.
int64_t MsToFrameBytes(const CSoundDecoder& decoder, uint32_t ms);
// Levels of one frame: |s| × 2 for 16 bits (at most 65535), |s − 128| × 2
// for 8 bits; a mono frame gives the same level to both sides.
void FrameLevel(const uint8_t* frame, uint16_t bits, uint16_t channels, uint16_t& left, uint16_t& right);

constexpr int kSourceVoices = 10522;
