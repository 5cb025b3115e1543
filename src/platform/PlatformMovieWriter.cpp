/*
 * Encodes 32-bit pictures and optional 16-bit sound into a complete movie held in memory and
 * returns its bytes as a string. One encoder object opens the muxer and a codec per stream, takes
 * all the sound and then the pictures, and ends with the trailer. Frames pass through a send and
 * receive pair that hands finished packets to the muxer, whose output reaches a growable byte
 * buffer through two I/O callbacks. Streams have to be added before the header is written, and
 * each codec drained before the trailer. Both streams share one packet and one frame object.
 */
#include "platform/PlatformMovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <string_view>

namespace {

// The bytes written so far, with a write position the muxer may move back
// (header sizes are filled in at the end).
struct COutputBytes {
    std::string bytes;
    int64_t at = 0;
};

// Overwrites in place or grows the buffer as needed: with 100 bytes held and the position at 4,
// writing 4 bytes replaces bytes 4 to 7 and the size stays 100. A write beginning beyond the end
// leaves zeros in the gap, because resize fills them in.
int WriteBytes(void* opaque, uint8_t* buffer, int size) {
    auto* out = static_cast<COutputBytes*>(opaque);
    const size_t end = static_cast<size_t>(out->at) + static_cast<size_t>(size);
    if (out->bytes.size() < end) out->bytes.resize(end);
    std::memcpy(out->bytes.data() + out->at, buffer, static_cast<size_t>(size));
    out->at = static_cast<int64_t>(end);
    return size;
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence) {
    auto* out = static_cast<COutputBytes*>(opaque);
    // AVSEEK_FORCE is only a hint bit and is masked off so that the cases match. AVSEEK_SIZE asks
    // for the total size and must leave the position alone, hence its direct return.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return static_cast<int64_t>(out->bytes.size());
    case SEEK_SET: break;
    case SEEK_CUR: offset += out->at; break;
    case SEEK_END: offset += static_cast<int64_t>(out->bytes.size()); break;
    default: return -1;
    }
    if (offset < 0) return -1;
    out->at = offset;
    return offset;
}

// Owns the codec context only; the stream belongs to the muxer context and is freed with it.
struct CEncoderStream {
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    ~CEncoderStream() { avcodec_free_context(&codec); }
};

class CMovieEncoder {
public:
    // Also cleans up after an Open that failed half way, so members may still be null here. The
    // I/O buffer is released through m_io because libavformat may have replaced the one allocated
    // in Open, and avio_context_free does not free it.
    ~CMovieEncoder() {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        sws_freeContext(m_scaler);
        if (m_output) avformat_free_context(m_output);
        if (m_io) {
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
    }

    bool Open(const char* container, int width, int height, int fps, bool withAudio, int channels, int rate) {
        const bool avi = std::string_view(container) == "avi";
        if (avformat_alloc_output_context2(&m_output, nullptr, avi ? "avi" : "mpeg", nullptr) < 0) return false;
        auto* buffer = static_cast<uint8_t*>(av_malloc(32768));
        if (!buffer) return false;
        m_io = avio_alloc_context(buffer, 32768, 1, &m_bytes, nullptr, &WriteBytes, &SeekBytes);
        // Until the I/O context exists nothing else owns the buffer, so it is freed by hand here.
        if (!m_io) {
            av_free(buffer);
            return false;
        }
        m_output->pb = m_io;
        m_output->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (!AddVideo(avi ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_MPEG1VIDEO, width, height, fps, avi)) return false;
        if (withAudio && !AddAudio(avi ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_MP2, channels, rate)) return false;
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        // The header comes last because it is built from the codec parameters that AddVideo and
        // AddAudio copied into the streams.
        return m_packet && m_frame && avformat_write_header(m_output, nullptr) >= 0;
    }

    // Encodes one picture, or drains the video encoder when `pixels` is null, after which it takes
    // no more pictures. The vector must hold width × height pixels, since its size is not checked
    // here.
    bool WriteVideo(const std::vector<uint32_t>* pixels, int64_t index) {
        if (!pixels) return Drain(m_video);
        AVCodecContext* c = m_video.codec;
        av_frame_unref(m_frame);
        m_frame->format = c->pix_fmt;
        m_frame->width = c->width;
        m_frame->height = c->height;
        // Fresh buffers for each picture: the encoder may still hold a reference to the previous
        // ones.
        if (av_frame_get_buffer(m_frame, 0) < 0) return false;
        // MJPEG takes full-range YUV: the scaler is told so instead of being
        // handed the old full-range format.
        const bool fullRange = c->pix_fmt == AV_PIX_FMT_YUVJ420P;
        m_scaler = sws_getCachedContext(m_scaler, c->width, c->height, AV_PIX_FMT_BGRA, c->width, c->height,
                                        fullRange ? AV_PIX_FMT_YUV420P : c->pix_fmt, SWS_BILINEAR, nullptr, nullptr,
                                        nullptr);
        if (!m_scaler) return false;
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
        // The RGB input is full range; the output is full range for MJPEG and limited for MPEG-1.
        // The last three values are neutral: brightness 0, contrast and saturation 1.0 in 16.16
        // fixed point.
        sws_setColorspaceDetails(m_scaler, coefficients, 1, coefficients, fullRange ? 1 : 0, 0, 1 << 16, 1 << 16);
        const uint8_t* in[4] = {reinterpret_cast<const uint8_t*>(pixels->data()), nullptr, nullptr, nullptr};
        const int stride[4] = {c->width * 4, 0, 0, 0};
        sws_scale(m_scaler, in, stride, 0, c->height, m_frame->data, m_frame->linesize);
        // Time is counted in pictures, matching the codec time base of 1/fps.
        m_frame->pts = index;
        return Send(m_video, m_frame);
    }

    // Cuts the interleaved samples into codec-sized chunks, then drains the encoder, so all the
    // sound must come in one call. `channels` must not be zero, and samples that do not fill a
    // last whole frame are dropped.
    bool WriteAudio(const std::vector<int16_t>& samples, int channels) {
        AVCodecContext* c = m_audio.codec;
        // PCM reports a frame size of 0 and accepts any length, so 1024 is used; MP2 needs its own
        // fixed size.
        const int chunk = c->frame_size > 0 ? c->frame_size : 1024;
        const size_t frames = samples.size() / static_cast<size_t>(channels);
        for (size_t at = 0; at < frames; at += static_cast<size_t>(chunk)) {
            av_frame_unref(m_frame);
            m_frame->format = c->sample_fmt;
            m_frame->sample_rate = c->sample_rate;
            if (av_channel_layout_copy(&m_frame->ch_layout, &c->ch_layout) < 0) return false;
            m_frame->nb_samples = chunk;
            if (av_frame_get_buffer(m_frame, 0) < 0) return false;
            const size_t n = std::min<size_t>(static_cast<size_t>(chunk), frames - at);
            std::memset(m_frame->data[0], 0, static_cast<size_t>(chunk) * static_cast<size_t>(channels) * 2);
            std::memcpy(m_frame->data[0], samples.data() + at * static_cast<size_t>(channels), n * static_cast<size_t>(channels) * 2);
            // With 2500 sample frames, PCM gets chunks of 1024, 1024 and 452. MP2, at 1152 per
            // frame, keeps the full length and its last chunk is 196 real frames followed by 956
            // of silence from the memset.
            if (c->frame_size == 0) m_frame->nb_samples = static_cast<int>(n);
            m_frame->pts = static_cast<int64_t>(at);
            if (!Send(m_audio, m_frame)) return false;
        }
        return Drain(m_audio);
    }

    bool HasAudio() const { return m_audio.codec != nullptr; }

    // The trailer makes the muxer write out queued packets and patch earlier sizes; the flush then
    // pushes what the I/O buffer still holds into m_bytes. The bytes are moved out, so this works
    // once.
    std::string Finish() {
        if (av_write_trailer(m_output) < 0) return {};
        avio_flush(m_io);
        return std::move(m_bytes.bytes);
    }

private:
    bool AddVideo(AVCodecID id, int width, int height, int fps, bool fullRange) {
        const AVCodec* codec = avcodec_find_encoder(id);
        if (!codec) return false;
        m_video.stream = avformat_new_stream(m_output, nullptr);
        m_video.codec = avcodec_alloc_context3(codec);
        if (!m_video.stream || !m_video.codec) return false;
        AVCodecContext* c = m_video.codec;
        c->width = width;
        c->height = height;
        c->time_base = AVRational{1, fps};
        c->framerate = AVRational{fps, 1};
        c->pix_fmt = fullRange ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        c->gop_size = 12;
        // Without B-frames, packets leave the encoder in display order.
        c->max_b_frames = 0;
        c->flags |= AV_CODEC_FLAG_QSCALE;
        // Fixed quantizer 2, in the encoder's lambda units, instead of a target bit rate.
        c->global_quality = FF_QP2LAMBDA * 2;
        c->thread_count = 1;
        // Has to be set before avcodec_open2, which decides where the codec headers go.
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(c, codec, nullptr) < 0) return false;
        m_video.stream->time_base = c->time_base;
        return avcodec_parameters_from_context(m_video.stream->codecpar, c) >= 0;
    }

    bool AddAudio(AVCodecID id, int channels, int rate) {
        const AVCodec* codec = avcodec_find_encoder(id);
        if (!codec) return false;
        m_audio.stream = avformat_new_stream(m_output, nullptr);
        m_audio.codec = avcodec_alloc_context3(codec);
        if (!m_audio.stream || !m_audio.codec) return false;
        AVCodecContext* c = m_audio.codec;
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        c->sample_rate = rate;
        av_channel_layout_default(&c->ch_layout, channels);
        c->bit_rate = 192000;
        c->time_base = AVRational{1, rate};
        if (avcodec_open2(c, codec, nullptr) < 0) return false;
        m_audio.stream->time_base = c->time_base;
        return avcodec_parameters_from_context(m_audio.stream->codecpar, c) >= 0;
    }

    bool Send(CEncoderStream& s, AVFrame* frame) {
        if (avcodec_send_frame(s.codec, frame) < 0) return false;
        return Receive(s);
    }

    bool Drain(CEncoderStream& s) {
        avcodec_send_frame(s.codec, nullptr);
        return Receive(s);
    }

    // Moves every finished packet to the muxer. EAGAIN means the encoder wants more input and EOF
    // that it is drained; both are normal ends.
    bool Receive(CEncoderStream& s) {
        for (;;) {
            const int got = avcodec_receive_packet(s.codec, m_packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return false;
            // The muxer may have changed the stream's time base when writing the header. With
            // 1/90000, picture 3 at 25 fps becomes 10800.
            av_packet_rescale_ts(m_packet, s.codec->time_base, s.stream->time_base);
            m_packet->stream_index = s.stream->index;
            // This call takes over the packet's data and leaves it blank, so it can be reused
            // without an unref.
            if (av_interleaved_write_frame(m_output, m_packet) < 0) return false;
        }
    }

    COutputBytes m_bytes;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_output = nullptr;
    CEncoderStream m_video;
    CEncoderStream m_audio;
    SwsContext* m_scaler = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
};

} // namespace

std::string EncodePlatformMovie(const char* container, int width, int height, int fps,
                                const std::vector<std::vector<uint32_t>>& frames, const std::vector<int16_t>* audio,
                                int channels, int rate) {
    CMovieEncoder encoder;
    if (!encoder.Open(container, width, height, fps, audio != nullptr, channels, rate)) return {};
    // Sound first: the muxer interleaves by time from the packets it holds.
    if (audio && !encoder.WriteAudio(*audio, channels)) return {};
    for (size_t i = 0; i < frames.size(); ++i)
        if (!encoder.WriteVideo(&frames[i], static_cast<int64_t>(i))) return {};
    // Fetches pictures the encoder still holds before the trailer is written.
    if (!encoder.WriteVideo(nullptr, 0)) return {};
    return encoder.Finish();
}
