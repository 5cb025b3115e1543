#include "sound/CSoundDecoder.h"

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>

struct COggVorbisDecoder::CState {
    OggVorbis_File file{};
    bool open = false;
    int channels = 0;
    long rate = 0;
};

namespace {

size_t ReadCallback(void* destination, size_t size, size_t count, void* source) {
    if (size == 0) return 0;
    auto* file = static_cast<CFile*>(source);
    return file->ReadStdio(destination, size * count) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int origin) {
    auto* file = static_cast<CFile*>(source);
    int64_t target = 0;
    switch (origin) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = file->Tell() + offset; break;
    case SEEK_END: target = static_cast<int64_t>(file->GetSize()) + offset; break;
    default: return 0;
    }
    return file->SeekStdio(target) ? 0 : -1;
}

long TellCallback(void* source) { return static_cast<long>(static_cast<CFile*>(source)->Tell()); }

// The file belongs to the decoder, which closes it itself.
int CloseCallback(void*) { return 0; }

} // namespace

COggVorbisDecoder::COggVorbisDecoder() : m_state(std::make_unique<CState>()) {}

COggVorbisDecoder::~COggVorbisDecoder() { CloseStream(); }

void COggVorbisDecoder::CloseStream() {
    if (m_state->open) ov_clear(&m_state->file);
    m_state->open = false;
    m_file.Close();
}

int COggVorbisDecoder::Open(const CPath& path) {
    CloseStream();
    m_path = path;
    m_format.reset();
    if (m_file.OpenStdio(path, "rb", true) != 0) return 500;
    const ov_callbacks callbacks{ReadCallback, SeekCallback, CloseCallback, TellCallback};
    if (ov_open_callbacks(&m_file, &m_state->file, nullptr, 0, callbacks) != 0) return 501;
    m_state->open = true;
    const vorbis_info* info = ov_info(&m_state->file, -1);
    const ogg_int64_t frames = ov_pcm_total(&m_state->file, -1);
    // The length in milliseconds (frames * 1000 / rate, rounded down) is
    // kept in 32 bits: a last granule claiming more (a forged one reaches
    // 2^63) is a damaged file, and its byte count would not fit either.
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < 100 || info->rate > 200000 ||
        frames < 0 || frames > ((int64_t{UINT32_MAX} + 1) * info->rate - 1) / 1000)
        return 501;
    // A stream without samples (or a last granule of 0) has nothing to play.
    if (frames == 0) return 501;
    m_state->channels = info->channels;
    m_state->rate = info->rate;
    auto format = std::make_unique<CWaveFormat>();
    format->formatTag = 1;
    format->channels = static_cast<uint16_t>(info->channels);
    format->samplesPerSec = static_cast<uint32_t>(info->rate);
    format->bitsPerSample = 16;
    format->blockAlign = static_cast<uint16_t>(info->channels * 2);
    format->avgBytesPerSec = format->blockAlign * format->samplesPerSec;
    m_format = std::move(format);
    SetTotals(frames * m_format->blockAlign);
    Rewind();
    return 0;
}

int COggVorbisDecoder::Rewind() {
    Seek(0);
    m_position = 0;
    return 1;
}

size_t COggVorbisDecoder::Read(void* buffer, size_t bytes) {
    if (!m_state->open) return 0;
    auto* out = static_cast<char*>(buffer);
    size_t delivered = 0;
    while (delivered < bytes) {
        int link = 0;
        const size_t want = std::min<size_t>(bytes - delivered, 1u << 20);
        const long got = ov_read(&m_state->file, out + delivered, static_cast<int>(want), 0, 2, 1, &link);
        // A hole (lost pages) is skipped: the next read continues after it.
        if (got == OV_HOLE) continue;
        if (got <= 0) {
            m_lastError = static_cast<int32_t>(got);
            // The data end before the last granule said (a forged or
            // damaged one): the stream is as long as what was read.
            if (got == 0 && m_position + static_cast<int64_t>(delivered) < m_totalBytes)
                SetTotals(m_position + static_cast<int64_t>(delivered));
            break;
        }
        // A chained stream whose later link changes the format would be
        // played as noise; it ends the sound instead.
        const vorbis_info* info = ov_info(&m_state->file, link);
        if (!info || info->channels != m_state->channels || info->rate != m_state->rate) {
            m_lastError = OV_EBADLINK;
            break;
        }
        delivered += static_cast<size_t>(got);
    }
    m_position += static_cast<int64_t>(delivered);
    return delivered;
}

void COggVorbisDecoder::Seek(int64_t position) {
    if (!m_state->open || m_blockAlign <= 0) return;
    const int64_t frame = position / m_blockAlign;
    if (ov_pcm_seek(&m_state->file, frame) == 0) m_position = frame * m_blockAlign;
}
