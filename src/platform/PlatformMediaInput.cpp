#include "platform/PlatformMediaInternal.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int kIoBufferBytes = 32 * 1024;
// Stream probing reads at most this much of a file, so a damaged header
// cannot make the open read a whole large file twice.
constexpr int64_t kProbeBytes = 4 * 1024 * 1024;

int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    const size_t got = static_cast<CMediaSource*>(opaque)->Read(buffer, static_cast<size_t>(size));
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

int64_t SeekSource(void* opaque, int64_t offset, int whence) {
    auto* source = static_cast<CMediaSource*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return source->Size();
    case SEEK_SET: break;
    case SEEK_CUR: offset += source->Tell(); break;
    case SEEK_END: offset += source->Size(); break;
    default: return -1;
    }
    return source->Seek(offset) ? offset : -1;
}

} // namespace

CMediaInput::~CMediaInput() {
    if (m_format) avformat_close_input(&m_format);
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

bool CMediaInput::Open(CMediaSource* source, const char* container) {
    // Damaged files are answered by result codes; the library's own
    // diagnostics would only fill the console.
    av_log_set_level(AV_LOG_FATAL);
    auto* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (!ioBuffer) return false;
    m_io = avio_alloc_context(ioBuffer, kIoBufferBytes, 0, source, &ReadPacket, nullptr, &SeekSource);
    if (!m_io) {
        av_free(ioBuffer);
        return false;
    }
    m_format = avformat_alloc_context();
    if (!m_format) return false;
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_format->probesize = kProbeBytes;
    m_format->max_analyze_duration = 5 * AV_TIME_BASE;
    const AVInputFormat* format = av_find_input_format(container);
    if (!format || avformat_open_input(&m_format, nullptr, format, nullptr) < 0) {
        m_format = nullptr; // freed by the failed open
        return false;
    }
    return avformat_find_stream_info(m_format, nullptr) >= 0;
}
