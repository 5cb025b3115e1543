/*
 * Presents the audio stream of a media container as PCM, with positions counted in bytes while the
 * platform reader works in whole frames. Open builds the format block from what the reader reports
 * and derives the totals from it. Read and Seek then convert between bytes and frames by the block
 * align, and do nothing while no stream is open.
 */
#include "platform/PlatformAviAudio.h"
#include "sound/CFileMediaSource.h"
#include "sound/CSoundDecoder.h"

#include <algorithm>

CAviAudioDecoder::CAviAudioDecoder(const char* container) : m_container(container) {}
CAviAudioDecoder::~CAviAudioDecoder() = default;

int CAviAudioDecoder::Open(const CPath& path) {
    m_path = path;
    m_format.reset();
    m_audio.reset();
    auto source = std::make_unique<CFileMediaSource>();
    if (!source->Open(path)) return 600;
    int code = 0;
    m_audio = CPlatformAviAudio::Open(std::move(source), code, m_container);
    // The reader's own code picks the open code: no audio gives 601, an unreadable format 602, and
    // the rest share 600 with a file that does not open.
    if (!m_audio) return code == CPlatformAviAudio::kNoAudio ? 601 : code == CPlatformAviAudio::kNoFormat ? 602 : 600;
    auto format = std::make_unique<CWaveFormat>();
    format->formatTag = 1;
    format->channels = m_audio->GetChannels();
    format->samplesPerSec = m_audio->GetRate();
    format->bitsPerSample = m_audio->GetBits();
    format->blockAlign = static_cast<uint16_t>(format->channels * format->bitsPerSample / 8);
    format->avgBytesPerSec = format->blockAlign * format->samplesPerSec;
    m_format = std::move(format);
    SetTotals(m_audio->GetTotalFrames() * m_format->blockAlign);
    Rewind();
    return 0;
}

int CAviAudioDecoder::Rewind() {
    Seek(0);
    return 1;
}

size_t CAviAudioDecoder::Read(void* buffer, size_t bytes) {
    if (!m_audio || m_blockAlign <= 0) return 0;
    // Never beyond the length the file declares, so a voice's count of
    // the bytes still to come stays true.
    const int64_t left = std::max<int64_t>(m_totalBytes - m_position, 0);
    // Partial frames are rounded away: 10 bytes asked for at a block align of 4 become 2 frames,
    // so at most 8 bytes are returned.
    const size_t frames = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(bytes), left) / m_blockAlign);
    const size_t got = m_audio->Read(buffer, frames);
    m_currentSample += static_cast<int64_t>(got);
    m_position += static_cast<int64_t>(got) * m_blockAlign;
    return got * static_cast<size_t>(m_blockAlign);
}

void CAviAudioDecoder::Seek(int64_t position) {
    if (!m_audio || m_blockAlign <= 0) return;
    const int64_t frame = std::clamp<int64_t>(position / m_blockAlign, 0, m_audio->GetTotalFrames());
    // A failed seek leaves both counters as they were, so they still agree with each other.
    if (!m_audio->SeekFrame(frame)) return;
    m_currentSample = frame;
    m_position = frame * m_blockAlign;
}
