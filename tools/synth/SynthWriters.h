#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Encoders for the sample game's sounds and for test fixtures. Samples are
// interleaved signed 16-bit frames.

// A RIFF wave file of 16-bit PCM.
std::string EncodeWave(const std::vector<int16_t>& samples, int channels, int rate);

// An Ogg Vorbis stream (variable bit rate at `quality`, 0..1). False when
// the encoder refuses the format.
bool EncodeOggVorbis(const std::vector<int16_t>& samples, int channels, int rate, float quality,
                     std::string& out);

// One picture in YUV 4:2:0: width × height luma, (width / 2) × (height / 2)
// of each chroma plane. Width and height are even.
struct CYuvFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v;
};

struct CTheoraOptions {
    int fpsNumerator = 25;
    int fpsDenominator = 1;
    int quality = 63;
    int keyframeInterval = 64;
};

// An Ogg file with a Theora stream of `frames` and, when `audio` is given,
// a Vorbis stream of it, pages interleaved by time.
bool EncodeOggTheora(const std::vector<CYuvFrame>& frames, const CTheoraOptions& options,
                     const std::vector<int16_t>* audio, int channels, int rate, std::string& out);
