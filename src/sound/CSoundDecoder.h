#pragma once
#include "core/CFile.h"
#include "core/CPath.h"

#include <cstdint>
#include <memory>

// The PCM format block of a decoder: at least 18 bytes, laid out as the
// little-endian header of the "fmt " chunk of a wave file.
struct CWaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

// Turns a sound file into PCM bytes on demand. The position is the byte
// offset of the next byte Read delivers; reading advances it by what was
// delivered. Decoders are used by one thread at a time (the voice sees to
// that) and hold no locks.
class CSoundDecoder {
public:
    virtual ~CSoundDecoder() = default;
    // 0 on success, else the decoder's open code.
    [[nodiscard]] virtual int Open(const CPath& path) = 0;
    virtual int Rewind() = 0;
    virtual size_t Read(void* buffer, size_t bytes) = 0;
    virtual void Seek(int64_t position) = 0;

    int32_t GetLastError() const { return m_lastError; }
    const CPath& GetPath() const { return m_path; }
    // Null until opened.
    const CWaveFormat* GetFormat() const { return m_format.get(); }
    uint32_t GetLength() const { return m_length; }
    int64_t GetBlockAlign() const { return m_blockAlign; }
    int64_t GetBytesPerSecond() const { return m_bytesPerSecond; }
    int64_t GetTotalBytes() const { return m_totalBytes; }
    int64_t GetPosition() const { return m_position; }

protected:
    // Copies block align and rate from the format, sets the total and the
    // length in milliseconds.
    void SetTotals(int64_t totalBytes);

    int32_t m_lastError = 0;
    CPath m_path;
    std::unique_ptr<CWaveFormat> m_format;
    uint32_t m_length = 0;
    int64_t m_blockAlign = 0;
    int64_t m_bytesPerSecond = 0;
    int64_t m_totalBytes = 0;
    int64_t m_position = 0;
};

// RIFF wave files: 8 or 16-bit integer PCM, one or two channels.
// Open codes: 200 cannot open; 201..205 bad RIFF header; 206/207 cut in a
// chunk header before "fmt "; 208/209 no "data" chunk; 210 a format that
// cannot play or chunks outside the file.
class CWaveDecoder : public CSoundDecoder {
public:
    [[nodiscard]] int Open(const CPath& path) override;
    int Rewind() override;
    size_t Read(void* buffer, size_t bytes) override;
    void Seek(int64_t position) override;

private:
    CFile m_file;
    uint32_t m_dataOffset = 0;
};

// Ogg Vorbis files, and the Vorbis track of Ogg Theora movies; always
// 16-bit output. Open codes: 500 cannot open; 501 not a Vorbis stream, or
// one without samples.
class COggVorbisDecoder : public CSoundDecoder {
public:
    COggVorbisDecoder();
    ~COggVorbisDecoder() override;
    [[nodiscard]] int Open(const CPath& path) override;
    int Rewind() override;
    size_t Read(void* buffer, size_t bytes) override;
    void Seek(int64_t position) override;

private:
    void CloseStream();
    CFile m_file;
    struct CState;
    std::unique_ptr<CState> m_state;
};

class CPlatformAviAudio;

// The first audio stream of an AVI file, as 8-bit PCM when its samples are
// narrower than 12 bits, else 16-bit. Open codes: 600 cannot open or not an
// AVI file; 601 no audio stream; 602 a format that cannot be read.
class CAviAudioDecoder : public CSoundDecoder {
public:
    // `container`: "avi", or "mpeg" for the sound of MPEG program streams.
    explicit CAviAudioDecoder(const char* container = "avi");
    ~CAviAudioDecoder() override;
    [[nodiscard]] int Open(const CPath& path) override;
    int Rewind() override;
    size_t Read(void* buffer, size_t bytes) override;
    void Seek(int64_t position) override;

private:
    const char* m_container;
    std::unique_ptr<CPlatformAviAudio> m_audio;
    int64_t m_currentSample = 0;
};

// The decoder for a file extension ("wav", "ogg", "ogv", "avi", "mpg"), null for
// others.
std::unique_ptr<CSoundDecoder> CreateSoundDecoder(const std::string& extension);
