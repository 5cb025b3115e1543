#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes small movies for the sample data and the tests: an AVI of MJPEG
// pictures and 16-bit PCM, or an MPEG-1 program stream with MP2 sound.
// `frames` hold width × height pixels 0xAARRGGBB each; `audio` (may be
// null) interleaved 16-bit samples. Empty on failure.
std::string EncodePlatformMovie(const char* container, int width, int height, int fps,
                                const std::vector<std::vector<uint32_t>>& frames, const std::vector<int16_t>* audio,
                                int channels, int rate);
