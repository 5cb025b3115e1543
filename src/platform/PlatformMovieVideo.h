#pragma once
#include "platform/PlatformAviAudio.h"

#include <cstdint>
#include <memory>

// The first video stream of an AVI or MPEG program stream file, decoded to
// 32-bit pixels 0xAARRGGBB (alpha 0xFF) by frame index. Only the one
// demuxer and a fixed list of video decoders are used; no protocol is ever
// opened. Frames are counted once at open by reading the packets.
class CPlatformMovieVideo {
public:
    enum OpenCode { kOk = 0, kNotContainer = 1, kNoVideo = 2, kNoFormat = 3 };
    // Sides beyond this are refused: a damaged header cannot ask for a huge
    // picture.
    static constexpr int kMaxSide = 4096;

    virtual ~CPlatformMovieVideo() = default;
    // `container` is "avi" or "mpeg". Null with `code` set on failure.
    static std::unique_ptr<CPlatformMovieVideo> Open(std::unique_ptr<CMediaSource> source, const char* container,
                                                     int& code);

    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int64_t GetFrameCount() const = 0;
    // Frames per second as the stream declares it.
    virtual double GetFrameRate() const = 0;
    // Decodes frame `index` (0 .. count − 1) into `pixels` rows of `pitch`
    // bytes, width × height. Going forward decodes on; going back, or far
    // ahead, seeks to the keyframe before. False past the end or on a
    // decode failure.
    virtual bool DecodeFrame(int64_t index, uint32_t* pixels, int pitch) = 0;
};

// The platform's own BT.601 conversion of 4:2:0 pictures (limited range)
// to 0xAARRGGBB rows of `pitch` bytes; a reference for tests and benchmarks.
class CPlatformYuvScaler {
public:
    // `accurate`: full-precision arithmetic (for comparisons); otherwise the
    // scaler's fast path (for speed).
    explicit CPlatformYuvScaler(bool accurate) : m_accurate(accurate) {}
    ~CPlatformYuvScaler();
    CPlatformYuvScaler(const CPlatformYuvScaler&) = delete;
    CPlatformYuvScaler& operator=(const CPlatformYuvScaler&) = delete;
    bool Convert(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int chromaStride, int width,
                 int height, uint32_t* out, int pitch);

private:
    bool m_accurate;
    void* m_context = nullptr;
};
