/*
 * Makes the small clips the movie tests play and reads frame numbers back from their pictures. A
 * frame's number is turned into a flat colour, the colour goes through an encoder and a player,
 * and the nearest known colour gives the number again. Plain RGB frames, YUV frames and the tone
 * for the sound track are built here.
 */
#pragma once
#include "SynthWriters.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformMovieWriter.h"
#include "sound/SoundTestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

// Frame i of the generated clips shows one flat colour: red steps with
// i % 10, green with i / 10, so the picture tells which frame it is.
inline uint32_t ClipColour(int i) {
    // Both channels run from 40 to 220 in steps of 20, so frame 57 has red 180 and green 140. The
    // colours repeat after 100 frames.
    const uint32_t r = 40 + static_cast<uint32_t>(i % 10) * 20;
    const uint32_t g = 40 + static_cast<uint32_t>(i / 10 % 10) * 20;
    return 0xFF000000u | r << 16 | g << 8 | 0x60;
}

// The frame whose colour is nearest to `pixel`.
inline int FrameOfColour(uint32_t pixel) {
    int best = -1;
    int bestDistance = 1 << 30;
    // Blue is the same in all frames and is left out. Neighbouring colours are 20 apart, so an
    // error below 10 in red and green still finds the right frame.
    for (int i = 0; i < 100; ++i) {
        const uint32_t c = ClipColour(i);
        const int dr = static_cast<int>(pixel >> 16 & 0xFF) - static_cast<int>(c >> 16 & 0xFF);
        const int dg = static_cast<int>(pixel >> 8 & 0xFF) - static_cast<int>(c >> 8 & 0xFF);
        const int d = dr * dr + dg * dg;
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return best;
}

inline std::vector<std::vector<uint32_t>> ClipFrames(int frames, int width, int height) {
    std::vector<std::vector<uint32_t>> out;
    for (int i = 0; i < frames; ++i) out.emplace_back(static_cast<size_t>(width) * height, ClipColour(i));
    return out;
}

// A 440 Hz tone, interleaved stereo.
inline std::vector<int16_t> ClipTone(int ms, int rate) {
    // Two values for each sample: 500 ms at 44100 make 44100 values.
    std::vector<int16_t> s(static_cast<size_t>(rate) * ms / 1000 * 2);
    for (size_t i = 0; i < s.size() / 2; ++i)
        s[2 * i] = s[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / rate));
    return s;
}

// Frame i in YUV: luma and chroma of ClipColour(i)'s BT.601 equivalent.
inline CYuvFrame ClipYuvFrame(int i, int width, int height) {
    const uint32_t c = ClipColour(i);
    const double r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    const double y = 16 + 0.257 * r + 0.504 * g + 0.098 * b;
    const double u = 128 - 0.148 * r - 0.291 * g + 0.439 * b;
    const double v = 128 + 0.439 * r - 0.368 * g - 0.071 * b;
    CYuvFrame f;
    f.width = width;
    f.height = height;
    f.y.assign(static_cast<size_t>(width) * height, static_cast<uint8_t>(std::lround(y)));
    // Chroma is halved both ways, so width and height should be even.
    f.u.assign(static_cast<size_t>(width / 2) * (height / 2), static_cast<uint8_t>(std::lround(u)));
    f.v.assign(f.u.size(), static_cast<uint8_t>(std::lround(v)));
    return f;
}

inline std::string MakeTheoraClip(int frames, int width, int height, bool withSound, CTheoraOptions options = {}) {
    std::vector<CYuvFrame> yuv;
    for (int i = 0; i < frames; ++i) yuv.push_back(ClipYuvFrame(i, width, height));
    // The tone lasts as long as the frames, cut to whole milliseconds.
    const int ms = frames * 1000 * options.fpsDenominator / options.fpsNumerator;
    const std::vector<int16_t> tone = ClipTone(ms, 44100);
    std::string out;
    EncodeOggTheora(yuv, options, withSound ? &tone : nullptr, 2, 44100, out);
    return out;
}
