/*
 * Decodes the first audio stream of a media file to interleaved PCM through FFmpeg. Opening picks
 * the stream, sets up decoder and sample converter, decodes everything once to count frames, then
 * seeks back to the start. After that, Read drains a buffer of pending bytes and refills it by
 * decoding one more frame whenever it runs empty. A seek empties that buffer and leaves a target
 * frame, which the conversion step uses to drop samples before the target. All calls share this
 * state without a lock, so they must not overlap.
 */
#include "platform/PlatformAviAudio.h"
#include "platform/PlatformMediaInternal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Audio that AVI files of this kind carry; anything else is refused.
constexpr AVCodecID kAudioDecoders[] = {AV_CODEC_ID_PCM_U8,      AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_ADPCM_MS,
                                        AV_CODEC_ID_ADPCM_IMA_WAV, AV_CODEC_ID_MP2,       AV_CODEC_ID_MP3};

class CFfmpegAviAudio : public CPlatformAviAudio {
public:
    CFfmpegAviAudio(std::unique_ptr<CMediaSource> source, const char* container)
        : m_source(std::move(source)), m_container(container) {}
    // The format context is borrowed from m_input and is not freed here. The free functions accept
    // null pointers, so an Open that stopped halfway is cleaned up the same way.
    ~CFfmpegAviAudio() override {
        swr_free(&m_resampler);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
    }

    int Open() {
        if (!m_input.Open(m_source.get(), m_container)) return kNotAvi;
        m_format = m_input.Format();
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        // The first audio stream in file order replaces whatever FFmpeg ranked best; the earlier
        // choice stands only if this loop finds none.
        for (unsigned i = 0; i < m_format->nb_streams; ++i) {
            if (m_format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                m_stream = static_cast<int>(i);
                break;
            }
        }
        if (m_stream < 0) return kNoAudio;
        const AVStream* stream = m_format->streams[m_stream];
        const AVCodecParameters* par = stream->codecpar;
        if (std::find(std::begin(kAudioDecoders), std::end(kAudioDecoders), par->codec_id) == std::end(kAudioDecoders))
            return kNoFormat;
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        m_codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
        if (!m_codec || avcodec_parameters_to_context(m_codec, par) < 0 || avcodec_open2(m_codec, decoder, nullptr) < 0)
            return kNoFormat;
        m_channels = static_cast<uint16_t>(m_codec->ch_layout.nb_channels);
        m_rate = static_cast<uint32_t>(m_codec->sample_rate);
        // Containers may leave the coded width at 0; the decoder's own sample size then decides.
        // For example, 4 coded bits give 8-bit output, while an unset width with 32-bit float
        // samples gives 16-bit output.
        const int coded = par->bits_per_coded_sample > 0 ? par->bits_per_coded_sample
                                                          : av_get_bytes_per_sample(m_codec->sample_fmt) * 8;
        m_bits = coded < 12 ? 8 : 16;
        if (m_channels < 1 || m_channels > 2 || m_rate < 100 || m_rate > 200000) return kNoFormat;
        m_timeBase = stream->time_base;
        // Rate and channel layout are the same on both sides, so this changes only the sample type
        // and interleaves planar samples. Frame counts therefore stay equal through the
        // conversion.
        if (swr_alloc_set_opts2(&m_resampler, &m_codec->ch_layout, m_bits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16,
                                m_codec->sample_rate, &m_codec->ch_layout, m_codec->sample_fmt,
                                m_codec->sample_rate, 0, nullptr) < 0 ||
            swr_init(m_resampler) < 0)
            return kNoFormat;
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        if (!m_packet || !m_frame) return kNoFormat;
        // The headers' lengths are estimates for some tracks; one pass of
        // decoding counts the frames exactly.
        while (DecodeMore()) {
            m_totalFrames += static_cast<int64_t>((m_pending.size() - m_pendingOffset) / FrameBytes());
            m_pending.clear();
            m_pendingOffset = 0;
        }
        // The counting pass left the decoder drained and m_ended set; the seek resets both, so the
        // first Read starts at frame 0.
        return SeekFrame(0) ? kOk : kNoFormat;
    }

    size_t FrameBytes() const { return static_cast<size_t>(m_channels) * m_bits / 8; }

    uint16_t GetChannels() const override { return m_channels; }
    uint32_t GetRate() const override { return m_rate; }
    uint16_t GetBits() const override { return m_bits; }
    int64_t GetTotalFrames() const override { return m_totalFrames; }

    size_t Read(void* buffer, size_t frames) override {
        const size_t frameBytes = static_cast<size_t>(m_channels) * m_bits / 8;
        auto* out = static_cast<uint8_t*>(buffer);
        size_t done = 0;
        // Pending bytes are used up before more are decoded, because each conversion overwrites
        // the buffer. What does not fit in this request stays pending for the next call.
        while (done < frames) {
            if (m_pendingOffset < m_pending.size()) {
                const size_t n = std::min((m_pending.size() - m_pendingOffset) / frameBytes, frames - done);
                std::memcpy(out + done * frameBytes, m_pending.data() + m_pendingOffset, n * frameBytes);
                m_pendingOffset += n * frameBytes;
                done += n;
                continue;
            }
            if (!DecodeMore()) break;
        }
        return done;
    }

    bool SeekFrame(int64_t frame) override {
        // Converts a frame number to stream ticks: frame 48000 at 48000 Hz with a time base of
        // 1/1000 becomes 1000.
        const int64_t ts = av_rescale_q(frame, AVRational{1, static_cast<int>(m_rate)}, m_timeBase);
        if (av_seek_frame(m_format, m_stream, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0) return false;
        // Flushing drops samples buffered from the old position and lets a decoder that reached
        // its end accept packets again.
        avcodec_flush_buffers(m_codec);
        m_pending.clear();
        m_pendingOffset = 0;
        m_ended = false;
        // The demuxer may land before the requested frame; Convert trims the difference.
        m_skipTo = frame;
        return true;
    }

private:
    // Decodes the next frame of the audio stream into the pending bytes,
    // dropping what lies before a seek's target. False at the end.
    bool DecodeMore() {
        while (!m_ended) {
            const int got = avcodec_receive_frame(m_codec, m_frame);
            if (got == 0) {
                Convert();
                av_frame_unref(m_frame);
                // A frame wholly before the seek target, or one that converted to nothing, leaves
                // no pending bytes, so decoding goes on.
                if (m_pendingOffset < m_pending.size()) return true;
                continue;
            }
            if (got == AVERROR_EOF) {
                m_ended = true;
                break;
            }
            if (got != AVERROR(EAGAIN)) return false;
            const int read = av_read_frame(m_format, m_packet);
            if (read < 0) {
                // A null packet puts the decoder into draining: it hands out the frames it still
                // holds and then reports the end, which sets m_ended.
                avcodec_send_packet(m_codec, nullptr);
                continue;
            }
            if (m_packet->stream_index == m_stream) avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
        }
        return false;
    }

    void Convert() {
        const size_t frameBytes = static_cast<size_t>(m_channels) * m_bits / 8;
        m_pending.resize(static_cast<size_t>(m_frame->nb_samples) * frameBytes);
        uint8_t* outPlanes[1] = {m_pending.data()};
        const int n = swr_convert(m_resampler, outPlanes, m_frame->nb_samples,
                                  const_cast<const uint8_t**>(m_frame->extended_data), m_frame->nb_samples);
        m_pending.resize(static_cast<size_t>(std::max(n, 0)) * frameBytes);
        m_pendingOffset = 0;
        if (m_skipTo >= 0 && m_frame->pts != AV_NOPTS_VALUE) {
            const int64_t first = av_rescale_q(m_frame->pts, m_timeBase, AVRational{1, static_cast<int>(m_rate)});
            // With a target of 1000 and a frame covering 576 to 1727, 424 samples are skipped,
            // which is 1696 bytes in 16-bit stereo. A frame that starts past the target skips
            // none.
            const int64_t skip = std::clamp<int64_t>(m_skipTo - first, 0, static_cast<int64_t>(m_pending.size() / frameBytes));
            m_pendingOffset = static_cast<size_t>(skip) * frameBytes;
            // The target is cleared once a frame reaches beyond it, so later frames pass whole.
            if (first + static_cast<int64_t>(m_pending.size() / frameBytes) > m_skipTo) m_skipTo = -1;
        }
    }

    // Declared before m_input, so it is destroyed after the input that reads from it.
    std::unique_ptr<CMediaSource> m_source;
    const char* m_container;
    CMediaInput m_input;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_resampler = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
    AVRational m_timeBase{1, 1};
    uint16_t m_channels = 0;
    uint32_t m_rate = 0;
    uint16_t m_bits = 16;
    int64_t m_totalFrames = 0;
    std::vector<uint8_t> m_pending;
    size_t m_pendingOffset = 0;
    bool m_ended = false;
    // Frame the last seek asked for, or -1 when nothing is left to drop.
    int64_t m_skipTo = -1;
};

} // namespace

// On failure the source is destroyed together with the half-opened object.
std::unique_ptr<CPlatformAviAudio> CPlatformAviAudio::Open(std::unique_ptr<CMediaSource> source, int& code,
                                                           const char* container) {
    auto audio = std::make_unique<CFfmpegAviAudio>(std::move(source), container);
    code = audio->Open();
    if (code != kOk) return nullptr;
    return audio;
}
