/*
 * Decodes the video stream of a movie with FFmpeg and delivers pictures by frame index as 32-bit
 * BGRA; a separate scaler converts bare YUV 4:2:0 planes the same way. Opening picks the stream,
 * checks codec and size, and settles frame rate and frame count, which the later index arithmetic
 * relies on. DecodeFrame then either decodes forward or seeks back to an earlier point and decodes
 * up to the wanted index. The reader, the decoder and the position m_next are shared by these
 * steps, so a seek must reset them together.
 */
#include "platform/PlatformMovieVideo.h"
#include "platform/PlatformMediaInternal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace {

// Video that the sample movies and their kind carry; anything else is refused.
constexpr AVCodecID kVideoDecoders[] = {AV_CODEC_ID_MJPEG,    AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO,
                                        AV_CODEC_ID_RAWVIDEO, AV_CODEC_ID_MSVIDEO1,   AV_CODEC_ID_CINEPAK,
                                        AV_CODEC_ID_MSRLE};
// A frame further ahead than this is reached by seeking, not decoding on.
constexpr int64_t kSeekAhead = 48;

class CFfmpegMovieVideo : public CPlatformMovieVideo {
public:
    CFfmpegMovieVideo(std::unique_ptr<CMediaSource> source, const char* container)
        : m_source(std::move(source)), m_container(container) {}
    ~CFfmpegMovieVideo() override {
        sws_freeContext(m_scaler);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
    }

    // Returns kOk or the reason for refusal. A failure may leave members partly set up; the
    // destructor copes, since FFmpeg's free functions accept null.
    int Open() {
        if (!m_input.Open(m_source.get(), m_container)) return kNotContainer;
        AVFormatContext* format = m_input.Format();
        // The first video stream wins; later ones are ignored.
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                m_stream = static_cast<int>(i);
                break;
            }
        }
        if (m_stream < 0) return kNoVideo;
        AVStream* stream = format->streams[m_stream];
        const AVCodecParameters* par = stream->codecpar;
        if (std::find(std::begin(kVideoDecoders), std::end(kVideoDecoders), par->codec_id) == std::end(kVideoDecoders))
            return kNoFormat;
        if (par->width < 1 || par->height < 1 || par->width > kMaxSide || par->height > kMaxSide) return kNoFormat;
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        m_codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
        if (!m_codec || avcodec_parameters_to_context(m_codec, par) < 0) return kNoFormat;
        m_codec->thread_count = 1;
        if (avcodec_open2(m_codec, decoder, nullptr) < 0) return kNoFormat;
        m_width = par->width;
        m_height = par->height;
        m_timeBase = stream->time_base;
        // The average rate is preferred, with the stream's base rate as fallback. Both parts must
        // be positive because the rate is inverted below and in SeekBefore.
        AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) return kNoFormat;
        m_rate = rate;
        // Streams need not start at time stamp 0, so this offset is added when seeking and
        // subtracted when a time stamp is turned into an index.
        m_start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        if (!m_packet || !m_frame) return kNoFormat;
        // The frame count: the container's own (an AVI index), else from the
        // file's duration (found from the time stamps at both ends); only a stream that tells neither is counted packet by
        // packet (one packet of the video stream per picture).
        if (stream->nb_frames > 0) {
            m_frameCount = stream->nb_frames;
        } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
            // Duration is in microseconds and the inverted rate is the length of one frame, so
            // 10,000,000 at 25 frames per second gives 250, rounded to the nearest frame.
            m_frameCount = av_rescale_q_rnd(format->duration, AVRational{1, AV_TIME_BASE}, av_inv_q(m_rate),
                                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        } else {
            while (av_read_frame(format, m_packet) >= 0) {
                if (m_packet->stream_index == m_stream) ++m_frameCount;
                av_packet_unref(m_packet);
            }
            // Counting has read the file to its end, so the reader must go back before the first
            // picture can be decoded.
            if (m_frameCount > 0 && !Rewind()) return kNoFormat;
        }
        return m_frameCount > 0 ? kOk : kNoVideo;
    }

    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    int64_t GetFrameCount() const override { return m_frameCount; }
    double GetFrameRate() const override { return av_q2d(m_rate); }

    // Pitch is the length of an output row in bytes, not pixels, and the buffer must hold the full
    // picture height.
    bool DecodeFrame(int64_t index, uint32_t* pixels, int pitch) override {
        if (index < 0 || index >= m_frameCount) return false;
        // m_next is the index after the last decoded picture. With m_next at 10, indices 10 to 58
        // are reached by decoding on, while 59 or 9 causes a seek. Asking for the same frame twice
        // also seeks, as its index is already below m_next.
        if (index < m_next || index > m_next + kSeekAhead) {
            if (!SeekBefore(index)) return false;
        }
        // Decode on until the frame whose index reaches `index`; the last one
        // decoded stands in for a frame the stream lacks.
        while (m_next <= index) {
            if (!ReceiveNext()) return m_haveFrame && index < m_frameCount && Convert(pixels, pitch);
        }
        return Convert(pixels, pitch);
    }

private:
    bool Rewind() {
        // If seeking by time stamp fails, the second attempt goes to byte 0 of the file.
        if (av_seek_frame(m_input.Format(), m_stream, m_start, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(m_input.Format(), -1, 0, AVSEEK_FLAG_BYTE) < 0)
            return false;
        // Drops pictures buffered from the old position and ends draining, so the decoder accepts
        // packets again after the end was reached.
        avcodec_flush_buffers(m_codec);
        m_next = 0;
        m_ended = false;
        m_haveFrame = false;
        return true;
    }

    // Lands on a point at or before the wanted frame, usually a key frame, from which DecodeFrame
    // decodes forward. If the seek fails, decoding restarts from the beginning, which is slower
    // but reaches the same frame.
    bool SeekBefore(int64_t index) {
        if (index == 0) return Rewind();
        // Converts frames to stream time units: index 50 at 25 frames per second with a 1/1000
        // time base is 2000 past m_start.
        const int64_t ts = m_start + av_rescale_q(index, av_inv_q(m_rate), m_timeBase);
        if (av_seek_frame(m_input.Format(), m_stream, ts, AVSEEK_FLAG_BACKWARD) < 0) return Rewind();
        avcodec_flush_buffers(m_codec);
        m_ended = false;
        m_haveFrame = false;
        m_next = -1; // known from the first frame decoded
        return true;
    }

    // Rounds to the nearest frame, so slightly uneven time stamps still map to the right index: 79
    // units of 1/1000 second at 25 frames per second give 1.975, hence frame 2. A picture without
    // a time stamp takes the next index in sequence.
    int64_t IndexOf(const AVFrame* frame) const {
        const int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) return m_next < 0 ? 0 : m_next;
        const double seconds = static_cast<double>(pts - m_start) * av_q2d(m_timeBase);
        return static_cast<int64_t>(std::floor(seconds * av_q2d(m_rate) + 0.5));
    }

    // The next decoded picture; m_next becomes the index after it.
    bool ReceiveNext() {
        for (;;) {
            const int got = avcodec_receive_frame(m_codec, m_frame);
            if (got == 0) {
                m_haveFrame = true;
                // The index never goes backwards between seeks: a repeated or earlier time stamp
                // still advances m_next by one, so the loop in DecodeFrame makes progress with
                // each picture.
                m_next = std::max<int64_t>(IndexOf(m_frame), m_next < 0 ? 0 : m_next) + 1;
                return true;
            }
            // EAGAIN means the decoder needs another packet. Once the input has ended there is
            // none to give, so this and any other error stop the search.
            if (got != AVERROR(EAGAIN) || m_ended) return false;
            if (av_read_frame(m_input.Format(), m_packet) < 0) {
                m_ended = true;
                // A null packet starts draining: the decoder hands out the pictures it still
                // holds, then reports the end.
                avcodec_send_packet(m_codec, nullptr);
                continue;
            }
            if (m_packet->stream_index == m_stream && avcodec_send_packet(m_codec, m_packet) < 0) {
                av_packet_unref(m_packet);
                return false;
            }
            av_packet_unref(m_packet);
        }
    }

    bool Convert(uint32_t* pixels, int pitch) {
        // The caller's buffer is sized from the dimensions found in Open, so a picture whose size
        // changes mid-stream is refused.
        if (m_frame->width != m_width || m_frame->height != m_height) return false;
        // JPEG pictures carry full-range YUV: the scaler is told so instead
        // of being handed the old full-range formats.
        auto format = static_cast<AVPixelFormat>(m_frame->format);
        bool fullRange = m_frame->color_range == AVCOL_RANGE_JPEG;
        switch (format) {
        case AV_PIX_FMT_YUVJ420P: format = AV_PIX_FMT_YUV420P, fullRange = true; break;
        case AV_PIX_FMT_YUVJ422P: format = AV_PIX_FMT_YUV422P, fullRange = true; break;
        case AV_PIX_FMT_YUVJ444P: format = AV_PIX_FMT_YUV444P, fullRange = true; break;
        default: break;
        }
        SwsContext* scaler = sws_getCachedContext(m_scaler, m_width, m_height, format, m_width, m_height,
                                                  AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return false;
        // The range is set once per context (setting it rebuilds tables).
        if (scaler != m_scaler || fullRange != m_fullRange) {
            const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
            // The output is full range too. Brightness 0 and the 16.16 fixed-point value 1.0 for
            // contrast and saturation leave the colours unadjusted.
            sws_setColorspaceDetails(scaler, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
            m_fullRange = fullRange;
        }
        m_scaler = scaler;
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
        int strides[4] = {pitch, 0, 0, 0};
        return sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, m_height, planes, strides) == m_height;
    }

    std::unique_ptr<CMediaSource> m_source;
    const char* m_container;
    // Declared after m_source and so destroyed before it, while the source it was given still
    // exists.
    CMediaInput m_input;
    AVCodecContext* m_codec = nullptr;
    SwsContext* m_scaler = nullptr;
    bool m_fullRange = false;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
    int m_width = 0;
    int m_height = 0;
    AVRational m_timeBase{1, 1};
    AVRational m_rate{0, 1};
    int64_t m_start = 0;
    int64_t m_frameCount = 0;
    int64_t m_next = 0;
    bool m_ended = false;
    bool m_haveFrame = false;
};

} // namespace

std::unique_ptr<CPlatformMovieVideo> CPlatformMovieVideo::Open(std::unique_ptr<CMediaSource> source,
                                                               const char* container, int& code) {
    auto video = std::make_unique<CFfmpegMovieVideo>(std::move(source), container);
    code = video->Open();
    if (code != kOk) return nullptr;
    return video;
}

CPlatformYuvScaler::~CPlatformYuvScaler() { sws_freeContext(static_cast<SwsContext*>(m_context)); }

// Input and output have the same size; only the half-size chroma planes are enlarged. The accurate
// mode adds exact rounding and full horizontal chroma resolution at some cost in speed.
bool CPlatformYuvScaler::Convert(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int chromaStride,
                                 int width, int height, uint32_t* out, int pitch) {
    auto* scaler = sws_getCachedContext(static_cast<SwsContext*>(m_context), width, height, AV_PIX_FMT_YUV420P, width,
                                        height, AV_PIX_FMT_BGRA,
                                        m_accurate ? SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT : SWS_POINT,
                                        nullptr, nullptr, nullptr);
    // Stored even when null: the call frees the old context when it cannot reuse it, so keeping
    // the old pointer would make the destructor free it twice.
    m_context = scaler;
    if (!scaler) return false;
    const uint8_t* in[4] = {y, u, v, nullptr};
    const int strides[4] = {yStride, chromaStride, chromaStride, 0};
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(out), nullptr, nullptr, nullptr};
    const int outStrides[4] = {pitch, 0, 0, 0};
    return sws_scale(scaler, in, strides, 0, height, planes, outStrides) == height;
}
