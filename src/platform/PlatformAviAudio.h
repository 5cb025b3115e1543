#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

// The bytes of a media file, supplied by the engine's file layer.
class CMediaSource {
public:
    virtual ~CMediaSource() = default;
    // At most `bytes`; 0 at the end.
    virtual size_t Read(void* buffer, size_t bytes) = 0;
    virtual bool Seek(int64_t offset) = 0;
    virtual int64_t Tell() = 0;
    virtual int64_t Size() = 0;
};

// The first audio stream of an AVI (or MPEG program stream) file, decoded to interleaved PCM of 8
// bits (when the stream's samples are narrower than 12 bits) or 16 bits.
// Only the AVI demuxer and a fixed list of audio decoders are used; no
// protocol is ever opened.
class CPlatformAviAudio {
public:
    enum OpenCode { kOk = 0, kNotAvi = 1, kNoAudio = 2, kNoFormat = 3 };

    virtual ~CPlatformAviAudio() = default;
    // Null with `code` set when the file cannot be used.
    // `container` is "avi" or "mpeg".
    static std::unique_ptr<CPlatformAviAudio> Open(std::unique_ptr<CMediaSource> source, int& code,
                                                   const char* container = "avi");

    virtual uint16_t GetChannels() const = 0;
    virtual uint32_t GetRate() const = 0;
    virtual uint16_t GetBits() const = 0;
    virtual int64_t GetTotalFrames() const = 0;
    // Frames decoded from the current frame on; fewer at the end, 0 on a
    // decode failure.
    virtual size_t Read(void* buffer, size_t frames) = 0;
    // The next Read starts at `frame`.
    virtual bool SeekFrame(int64_t frame) = 0;
};
