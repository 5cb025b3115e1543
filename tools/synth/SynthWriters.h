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
