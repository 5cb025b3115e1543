/*
 * Walks the RIFF chunks of a WAV file, accepts the file only when its PCM format is consistent,
 * and then serves the body of the data chunk as a bounded window. Open has to succeed first,
 * because it fixes the data offset, format and totals against which Read and Seek clamp. Read
 * advances m_position and Seek sets it, the matching file offset being m_dataOffset plus that
 * position. The factory at the end picks a decoder by file extension.
 */
#include "sound/CSoundDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kFourCc(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// Bounds the allocation for the fmt chunk, whose size is taken from the file itself.
constexpr uint32_t kFmtMaxBytes = 64u * 1024u;

// Builds the little-endian value byte by byte, so the host's byte order does not matter. A short
// read returns false and leaves `value` as it was.
bool ReadWord(CFile& file, uint32_t& value) {
    uint8_t bytes[4];
    if (file.ReadStdio(bytes, 4) != 4) return false;
    value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}

uint16_t Half(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Word(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Skips a chunk body and its pad byte; false when it leaves the file.
bool SkipChunk(CFile& file, uint32_t size) {
    // Chunks are padded to an even size: a 5-byte body starting at 20 leads to 26.
    const int64_t next = file.Tell() + size + (size & 1);
    return next <= static_cast<int64_t>(file.GetSize()) && file.SeekStdio(next);
}

// Integer PCM the mixer plays, with sizes that agree with each other.
bool IsPlayableFormat(const CWaveFormat& f) {
    // For example, 16-bit stereo at 44100 Hz must state a blockAlign of 4 and 176400 bytes per
    // second.
    return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           f.blockAlign == f.channels * f.bitsPerSample / 8 && f.samplesPerSec >= 100 &&
           f.samplesPerSec <= 200000 && f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

} // namespace

// Reads m_format, so that must be set beforehand. Multiplying before dividing keeps the
// milliseconds: 88200 bytes at 176400 per second give 500.
void CSoundDecoder::SetTotals(int64_t totalBytes) {
    m_blockAlign = m_format->blockAlign;
    m_bytesPerSecond = m_format->avgBytesPerSec;
    m_totalBytes = totalBytes;
    m_length = m_bytesPerSecond > 0
                   ? static_cast<uint32_t>(static_cast<uint64_t>(totalBytes) * 1000u /
                                           static_cast<uint64_t>(m_bytesPerSecond))
                   : 0;
}

// Returns 0, or a code for the step that failed. m_format is filled in only after the last check,
// so it stays null after a failure.
int CWaveDecoder::Open(const CPath& path) {
    m_path = path;
    m_format.reset();
    if (m_file.OpenStdio(path, "rb", true) != 0) return 200;
    uint32_t value = 0;
    if (!ReadWord(m_file, value)) return 201;
    if (value != kFourCc("RIFF")) return 202;
    if (!ReadWord(m_file, value)) return 203;
    if (!ReadWord(m_file, value)) return 204;
    if (value != kFourCc("WAVE")) return 205;

    uint32_t size = 0;
    for (;;) {
        if (!ReadWord(m_file, value)) return 206;
        if (!ReadWord(m_file, size)) return 207;
        if (value == kFourCc("fmt ")) break;
        if (!SkipChunk(m_file, size)) return 206;
    }
    if (size < 16 || size > kFmtMaxBytes) return 210;
    std::vector<uint8_t> block(std::max<uint32_t>(size, 18), 0);
    if (m_file.ReadStdio(block.data(), size) != size) return 210;
    if ((size & 1) && !m_file.SeekStdio(m_file.Tell() + 1)) return 210;
    auto format = std::make_unique<CWaveFormat>();
    format->formatTag = Half(&block[0]);
    format->channels = Half(&block[2]);
    format->samplesPerSec = Word(&block[4]);
    format->avgBytesPerSec = Word(&block[8]);
    format->blockAlign = Half(&block[12]);
    format->bitsPerSample = Half(&block[14]);
    // A 16-byte fmt chunk has no extension size field, so it counts as 0.
    format->extraSize = size < 18 ? 0 : Half(&block[16]);
    if (!IsPlayableFormat(*format)) return 210;

    for (;;) {
        if (!ReadWord(m_file, value)) return 208;
        if (!ReadWord(m_file, size)) return 209;
        if (value == kFourCc("data")) break;
        if (!SkipChunk(m_file, size)) return 208;
    }
    const int64_t offset = m_file.Tell();
    if (offset < 0 || offset + size > static_cast<int64_t>(m_file.GetSize())) return 210;
    m_dataOffset = static_cast<uint32_t>(offset);
    m_format = std::move(format);
    // Whole frames only: a torn last frame would shift every later read.
    SetTotals(size - size % m_format->blockAlign);
    Rewind();
    return 0;
}

int CWaveDecoder::Rewind() {
    Seek(0);
    return 1;
}

size_t CWaveDecoder::Read(void* buffer, size_t bytes) {
    if (m_position >= m_totalBytes) return 0;
    // Stops at the end of the data chunk, so chunks that follow it are not read as sound.
    bytes = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(bytes), m_totalBytes - m_position));
    const size_t got = m_file.ReadStdio(buffer, bytes);
    m_position += static_cast<int64_t>(got);
    return got;
}

void CWaveDecoder::Seek(int64_t position) {
    position = std::clamp<int64_t>(position, 0, m_totalBytes);
    // The position moves only when the file did, which keeps the two in step.
    if (m_file.SeekStdio(m_dataOffset + position)) m_position = position;
}

// The match is case-sensitive, and an unlisted extension gives null.
std::unique_ptr<CSoundDecoder> CreateSoundDecoder(const std::string& extension) {
    if (extension == "wav") return std::make_unique<CWaveDecoder>();
    if (extension == "ogg" || extension == "ogv") return std::make_unique<COggVorbisDecoder>();
    if (extension == "avi") return std::make_unique<CAviAudioDecoder>();
    if (extension == "mpg") return std::make_unique<CAviAudioDecoder>("mpeg");
    return nullptr;
}
