/*
 * Turns 16-bit samples and YUV pictures into complete RIFF, Ogg Vorbis and Ogg Theora files held
 * in a string. The Ogg encoders first collect finished pages as CTimedPage values, so one Vorbis
 * page encoder serves both the sound-only file and the sound track of a film. EncodeOggVorbis
 * joins its pages in the order they were made, while EncodeOggTheora merges the pages of two
 * streams by kind and time. Both append to the caller's string, and only once all encoding has
 * succeeded.
 */
#include "SynthWriters.h"

#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

// Appends the low `bytes` bytes of v, lowest first, whatever the byte order of the machine: Put(s,
// 0x0122, 2) appends 0x22, then 0x01.
void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// The header and body of a page lie in buffers that libogg reuses, so they must be copied out
// before the stream is asked for another page.
void AppendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), page.header_len);
    out.append(reinterpret_cast<const char*>(page.body), page.body_len);
}

} // namespace

std::string EncodeWave(const std::vector<int16_t>& samples, int channels, int rate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string s = "RIFF";
    // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36. Three mono samples
    // make 6 data bytes, a size of 42 and a file of 50 bytes.
    Put(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    Put(s, 16, 4);
    Put(s, 1, 2);
    Put(s, channels, 2);
    Put(s, rate, 4);
    // Bytes per second, then bytes per frame: mono at 22050 Hz gives 44100 and 2.
    Put(s, rate * channels * 2, 4);
    Put(s, channels * 2, 2);
    Put(s, 16, 2);
    s += "data";
    Put(s, dataBytes, 4);
    // A negative sample keeps its two's complement bits: -2 is stored as FE FF.
    for (int16_t v : samples) Put(s, static_cast<uint16_t>(v), 2);
    return s;
}

namespace {

// One Ogg page and the time at which its last packet ends; header pages
// come before every data page of a file.
struct CTimedPage {
    std::string bytes;
    // In seconds; header pages carry 0 and are placed by their flags instead.
    double time = 0;
    bool header = false;
    bool bos = false;
};

CTimedPage MakePage(const ogg_page& page, double time, bool header) {
    CTimedPage p;
    AppendPage(p.bytes, page);
    p.time = time;
    p.header = header;
    p.bos = ogg_page_bos(&page) != 0;
    return p;
}

// Appends the stream's header pages, then its data pages, to `pages`. When the encoder refuses the
// format it returns before any page is added.
bool EncodeVorbisPages(const std::vector<int16_t>& samples, int channels, int rate, float quality, int serial,
                       std::vector<CTimedPage>& pages) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number keeps generated files identical between builds.
    ogg_stream_init(&stream, serial);
    ogg_packet header;
    ogg_packet headerComment;
    ogg_packet headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_page page;
    // The identification header alone on the first page.
    while (ogg_stream_flush(&stream, &page) != 0) pages.push_back(MakePage(page, 0, true));
    ogg_stream_packetin(&stream, &headerComment);
    // The flush after these two packets ends the header pages, so that the first audio packet
    // begins a page of its own, as Ogg Vorbis demands.
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page) != 0) pages.push_back(MakePage(page, 0, true));

    // A frame is one sample of each channel. With 1500 frames the loop below takes 1024, then 476,
    // then 0.
    const size_t frames = samples.size() / channels;
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        const size_t n = std::min<size_t>(1024, frames - done);
        if (n == 0) {
            // Writing zero frames tells the encoder that the input has ended, so it releases its
            // remaining blocks and marks the last packet. Empty input comes here on the first
            // pass.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            // Splits the interleaved samples into one array per channel and scales them: -32768
            // becomes -1 and 32767 just under 1.
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        // A write may complete no block or several, so everything ready is drained before more
        // input goes in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    // A Vorbis granule position counts frames, so dividing by the rate gives
                    // seconds: 44100 at 22050 Hz is 2.
                    pages.push_back(MakePage(page, static_cast<double>(ogg_page_granulepos(&page)) / rate, false));
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        // After the end of input no more packets can come. The flush takes out what pageout still
        // held back, and the loop ends even if no end-of-stream page was seen.
        if (n == 0 && !ended) {
            while (ogg_stream_flush(&stream, &page) != 0)
                pages.push_back(MakePage(page, static_cast<double>(ogg_page_granulepos(&page)) / rate, false));
            ended = true;
        }
    }
    // Released in reverse order of set-up, since the block refers to the dsp state and that to
    // `info`.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

} // namespace

bool EncodeOggVorbis(const std::vector<int16_t>& samples, int channels, int rate, float quality,
                     std::string& out) {
    std::vector<CTimedPage> pages;
    if (!EncodeVorbisPages(samples, channels, rate, quality, 0x51A7, pages)) return false;
    for (const CTimedPage& page : pages) out += page.bytes;
    return true;
}

// The first picture sets the size for the whole film, so the others must have planes of the same
// size.
bool EncodeOggTheora(const std::vector<CYuvFrame>& frames, const CTheoraOptions& options,
                     const std::vector<int16_t>* audio, int channels, int rate, std::string& out) {
    if (frames.empty()) return false;
    const int width = frames[0].width;
    const int height = frames[0].height;
    th_info info;
    th_info_init(&info);
    // Theora codes whole 16×16 blocks, so the frame is rounded up and the picture size tells
    // players what to show: 100 becomes 112, while 96 stays.
    info.frame_width = static_cast<ogg_uint32_t>((width + 15) & ~15);
    info.frame_height = static_cast<ogg_uint32_t>((height + 15) & ~15);
    info.pic_width = static_cast<ogg_uint32_t>(width);
    info.pic_height = static_cast<ogg_uint32_t>(height);
    info.pic_x = 0;
    info.pic_y = 0;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.fps_numerator = static_cast<ogg_uint32_t>(options.fpsNumerator);
    info.fps_denominator = static_cast<ogg_uint32_t>(options.fpsDenominator);
    info.aspect_numerator = info.aspect_denominator = 1;
    info.quality = options.quality;
    info.target_bitrate = 0;
    // The low 6 bits of a granule position count the frames since the last keyframe, at most 63,
    // which fits the default interval of 64.
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!encoder) return false;
    int keyframes = options.keyframeInterval;
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyframes, sizeof(keyframes));

    std::vector<CTimedPage> video;
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7E0A);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    ogg_page page;
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        // The identification header alone on the first page.
        if (first) {
            while (ogg_stream_flush(&stream, &page) != 0) video.push_back(MakePage(page, 0, true));
            first = false;
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) video.push_back(MakePage(page, 0, true));
    th_comment_clear(&comment);

    const int frameWidth = (width + 15) & ~15;
    const int frameHeight = (height + 15) & ~15;
    // Luma 16 and chroma 128 are black. The copies below touch only the picture area, so the
    // padding stays black for every frame.
    std::vector<uint8_t> y(static_cast<size_t>(frameWidth) * frameHeight, 16);
    std::vector<uint8_t> u(static_cast<size_t>(frameWidth / 2) * (frameHeight / 2), 128);
    std::vector<uint8_t> v(u.size(), 128);
    bool ok = true;
    for (size_t i = 0; i < frames.size() && ok; ++i) {
        const CYuvFrame& f = frames[i];
        // Rows are copied one by one because the strides differ: at width 100, row 1 is read from
        // offset 100 and written at 112.
        for (int r = 0; r < height; ++r)
            std::copy_n(f.y.begin() + static_cast<ptrdiff_t>(r) * width, width, y.begin() + static_cast<ptrdiff_t>(r) * frameWidth);
        for (int r = 0; r < height / 2; ++r) {
            std::copy_n(f.u.begin() + static_cast<ptrdiff_t>(r) * (width / 2), width / 2, u.begin() + static_cast<ptrdiff_t>(r) * (frameWidth / 2));
            std::copy_n(f.v.begin() + static_cast<ptrdiff_t>(r) * (width / 2), width / 2, v.begin() + static_cast<ptrdiff_t>(r) * (frameWidth / 2));
        }
        th_ycbcr_buffer buffer;
        buffer[0] = {frameWidth, frameHeight, frameWidth, y.data()};
        buffer[1] = {frameWidth / 2, frameHeight / 2, frameWidth / 2, u.data()};
        buffer[2] = {frameWidth / 2, frameHeight / 2, frameWidth / 2, v.data()};
        ok = th_encode_ycbcr_in(encoder, buffer) == 0;
        const bool last = i + 1 == frames.size();
        // The flag on the last frame lets the encoder mark the end of the stream in its final
        // packet.
        while (ok && th_encode_packetout(encoder, last ? 1 : 0, &packet) > 0) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page) != 0)
                video.push_back(MakePage(page, th_granule_time(encoder, ogg_page_granulepos(&page)), false));
        }
    }
    // Must run before th_encode_free, because th_granule_time needs the encoder to turn a position
    // into seconds.
    while (ogg_stream_flush(&stream, &page) != 0)
        video.push_back(MakePage(page, th_granule_time(encoder, ogg_page_granulepos(&page)), false));
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    if (!ok) return false;

    std::vector<CTimedPage> sound;
    // The serial number differs from the video's, which is how a player tells the two streams
    // apart.
    if (audio && !EncodeVorbisPages(*audio, channels, rate, 0.3f, 0x51A7, sound)) return false;
    // Beginning-of-stream pages first (Theora's), then the other headers,
    // then the data pages of both streams by time.
    std::vector<const CTimedPage*> order;
    for (const auto* list : {&video, &sound})
        for (const CTimedPage& p : *list)
            if (p.bos) order.push_back(&p);
    for (const auto* list : {&video, &sound})
        for (const CTimedPage& p : *list)
            if (p.header && !p.bos) order.push_back(&p);
    std::vector<const CTimedPage*> data;
    for (const auto* list : {&video, &sound})
        for (const CTimedPage& p : *list)
            if (!p.header) data.push_back(&p);
    // At equal times a stable sort keeps the order of collection, video before sound: video pages
    // at 1 and 2 s and a sound page at 1 s come out as video 1, sound 1, video 2.
    std::stable_sort(data.begin(), data.end(), [](const CTimedPage* a, const CTimedPage* b) { return a->time < b->time; });
    order.insert(order.end(), data.begin(), data.end());
    for (const CTimedPage* p : order) out += p->bytes;
    return true;
}
