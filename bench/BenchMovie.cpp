// Decoding one 1280 × 720 movie of 30 frames into 32-bit pictures.
// BM_DecodeTheora720/ours: CTheoraStreamReader (libtheora, then our table
// conversion straight into the picture); /peer: libtheora with libswscale's
// conversion, the least code a player could use. BM_DecodeMpeg720/ours:
// our MPEG reader (demuxer, decoder and scaler behind CPlatformMovieVideo);
// /peer: libavformat + libavcodec + libswscale called directly.
// items_per_second is frames per second.

#include "SynthWriters.h"
#include "core/BaseFolder.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformMovieVideo.h"
#include "platform/PlatformMovieWriter.h"
#include "sound/CFileMediaSource.h"
#include "sound/movie/CTheoraStreamReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Decodes a generated movie in two formats, each through the project's reader and through the
// libraries called directly. Folder() draws the frames once, encodes them as m.ogv and m.mpg in a
// temporary folder and makes that the base folder; each benchmark calls it before its timed loop.
// An iteration opens the file afresh, decodes it to the end into one reused picture and closes it,
// so opening and header parsing count in the times.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 30;

// A moving pattern: rings drifting across a gradient.
uint8_t Luma(int x, int y, int f) {
    // The ring centre starts at column 640 and moves 8 columns per frame. The sum stays between
    // 128 - 60 - 20 = 48 and 128 + 60 + 19 = 207, so the cast to a byte never wraps.
    const double dx = x - 640 - 8 * f, dy = y - 360;
    return static_cast<uint8_t>(128 + 60 * std::sin(std::sqrt(dx * dx + dy * dy) / 9.0) + (x + y + f) % 40 - 20);
}

// Shared by the benchmarks; being empty is the mark that the movies have not been written yet.
std::string g_folder;

// The first call does all the work and later ones return the stored path. The readers under test
// open "m.ogv" and "m.mpg" by bare name, so they depend on the base folder set here.
const std::string& Folder() {
    if (g_folder.empty()) {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/qm-bench-movie-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        g_folder = pattern;
        SetBaseFolder(g_folder + "\\");
        std::vector<CYuvFrame> frames;
        std::vector<std::vector<uint32_t>> pixels;
        for (int f = 0; f < kFrames; ++f) {
            CYuvFrame frame;
            frame.width = kWidth;
            frame.height = kHeight;
            frame.y.resize(static_cast<size_t>(kWidth) * kHeight);
            // The colour planes have half the width and half the height, 640 × 360, so one sample
            // covers a block of 2 × 2 pixels.
            frame.u.resize(static_cast<size_t>(kWidth / 2) * (kHeight / 2));
            frame.v.resize(frame.u.size());
            std::vector<uint32_t> argb(static_cast<size_t>(kWidth) * kHeight);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const uint8_t l = Luma(x, y, f);
                    frame.y[static_cast<size_t>(y) * kWidth + x] = l;
                    // The MPEG movie gets its own colours: red follows the luma, green is its
                    // inverse and blue repeats every 256 columns. Luma 48 at x = 300 gives
                    // 0xFF30CF2C. The two formats thus hold different pictures, and times compare
                    // fairly just within one format.
                    argb[static_cast<size_t>(y) * kWidth + x] = 0xFF000000u | l << 16 | (255 - l) << 8 | (x & 0xFF);
                }
            for (int y = 0; y < kHeight / 2; ++y)
                for (int x = 0; x < kWidth / 2; ++x) {
                    frame.u[static_cast<size_t>(y) * (kWidth / 2) + x] = static_cast<uint8_t>(100 + (x + f) % 60);
                    frame.v[static_cast<size_t>(y) * (kWidth / 2) + x] = static_cast<uint8_t>(100 + y % 60);
                }
            frames.push_back(std::move(frame));
            pixels.push_back(std::move(argb));
        }
        std::string ogv;
        EncodeOggTheora(frames, CTheoraOptions{30, 1, 48, 64}, nullptr, 2, 44100, ogv);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a benchmark opens it.
        std::ofstream(g_folder + "/m.ogv", std::ios::binary) << ogv;
        std::ofstream(g_folder + "/m.mpg", std::ios::binary)
            << EncodePlatformMovie("mpeg", kWidth, kHeight, 30, pixels, nullptr, 2, 44100);
    }
    return g_folder;
}

void BM_DecodeTheora720_ours(benchmark::State& state) {
    Folder();
    CImage image;
    if (image.Create(kWidth, kHeight) != 0) state.SkipWithError("no picture");
    for (auto _ : state) {
        CTheoraStreamReader reader;
        if (reader.Open("m.ogv", -1) != 0) state.SkipWithError("cannot open");
        int frames = 0;
        while (reader.DecodeFrame(&image, 0, 0) == 0) ++frames;
        // The loop above ends on any nonzero result, whether end or error; the count tells a full
        // decode from one that stopped early.
        if (frames != kFrames) state.SkipWithError("frames missing");
        benchmark::DoNotOptimize(image.GetPixels());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_DecodeTheora720_peer(benchmark::State& state) {
    const std::string path = Folder() + "/m.ogv";
    std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
    CPlatformYuvScaler scaler(false);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        ogg_stream_state stream;
        // stream stays uninitialized until a first page arrives, so this flag guards its use and
        // its clearing.
        bool haveStream = false;
        th_info info;
        th_comment comment;
        th_setup_info* setup = nullptr;
        th_dec_ctx* decoder = nullptr;
        th_info_init(&info);
        th_comment_init(&comment);
        int headers = 0, frames = 0;
        ogg_page page;
        ogg_packet packet;
        // Each round empties the pages, then the packets, then reads 4,096 bytes more. The first
        // round finds nothing and goes straight to the read. Because the end of file is tested
        // last, packets from the final read are still decoded.
        for (;;) {
            while (ogg_sync_pageout(&sync, &page) > 0) {
                // The first page that begins a stream chooses the stream; pages with another
                // serial number are rejected by ogg_stream_pagein.
                if (!haveStream && ogg_page_bos(&page)) {
                    ogg_stream_init(&stream, ogg_page_serialno(&page));
                    haveStream = true;
                }
                if (haveStream) ogg_stream_pagein(&stream, &page);
            }
            while (haveStream && ogg_stream_packetout(&stream, &packet) > 0) {
                // Theora opens with three header packets. The decoder can be allocated only after
                // the third, when info and setup are complete.
                if (headers < 3) {
                    if (th_decode_headerin(&info, &comment, &setup, &packet) > 0) ++headers;
                    if (headers == 3) decoder = th_decode_alloc(&info, setup);
                    continue;
                }
                if (th_decode_packetin(decoder, &packet, nullptr) < 0) continue;
                th_ycbcr_buffer ycbcr;
                th_decode_ycbcr_out(decoder, ycbcr);
                // The planes belong to the decoder, so they are converted before the next packet
                // goes in. 1280 and 720 are both multiples of 16, so the coded frame equals the
                // picture and no crop offset is needed.
                scaler.Convert(ycbcr[0].data, ycbcr[0].stride, ycbcr[1].data, ycbcr[2].data, ycbcr[1].stride, kWidth,
                               kHeight, out.data(), kWidth * 4);
                ++frames;
            }
            char* buffer = ogg_sync_buffer(&sync, 4096);
            const size_t got = std::fread(buffer, 1, 4096, file);
            if (got == 0) break;
            ogg_sync_wrote(&sync, static_cast<long>(got));
        }
        if (frames != kFrames) state.SkipWithError("frames missing");
        th_decode_free(decoder);
        th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        if (haveStream) ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
        std::fclose(file);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_DecodeMpeg720_ours(benchmark::State& state) {
    Folder();
    std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        auto source = std::make_unique<CFileMediaSource>();
        if (!source->Open("m.mpg")) state.SkipWithError("cannot open");
        int code = 0;
        // The reader takes over the source. It is released with video at the end of the iteration,
        // so closing is timed too.
        auto video = CPlatformMovieVideo::Open(std::move(source), "mpeg", code);
        if (!video) {
            state.SkipWithError("cannot read");
            break;
        }
        for (int64_t i = 0; i < video->GetFrameCount(); ++i) video->DecodeFrame(i, out.data(), kWidth * 4);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_DecodeMpeg720_peer(benchmark::State& state) {
    const std::string path = Folder() + "/m.mpg";
    std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, path.c_str(), av_find_input_format("mpeg"), nullptr) < 0) {
            state.SkipWithError("cannot open");
            break;
        }
        avformat_find_stream_info(format, nullptr);
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[index]->codecpar);
        // One decoding thread, set before avcodec_open2 because the setting is read there.
        context->thread_count = 1;
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        SwsContext* scaler = nullptr;
        // One packet can yield no frame or several, so this takes frames until the decoder has
        // none ready. The scaler context is made at the first frame and reused while size and
        // format stay the same.
        auto drain = [&] {
            while (avcodec_receive_frame(context, frame) == 0) {
                scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                              static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                              AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(out.data()), nullptr, nullptr, nullptr};
                int strides[4] = {kWidth * 4, 0, 0, 0};
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(context, packet) == 0) drain();
            // Packets of other streams are released as well; av_read_frame hands out a new
            // reference each time.
            av_packet_unref(packet);
        }
        // The null packet signals the end. Without it, frames the decoder holds back for
        // reordering would never come out.
        avcodec_send_packet(context, nullptr);
        drain();
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        avformat_close_input(&format);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

// A time covers the whole movie: 60 ms for 30 frames would show as 500 items per second.
BENCHMARK(BM_DecodeTheora720_ours)->Name("BM_DecodeTheora720/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTheora720_peer)->Name("BM_DecodeTheora720/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMpeg720_ours)->Name("BM_DecodeMpeg720/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMpeg720_peer)->Name("BM_DecodeMpeg720/peer")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
