#include "sound/movie/CTheoraStreamReader.h"

#include "core/ErrorBox.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/PixelPaths.h"

#include <algorithm>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <cstring>
#include <mutex>
#include <vector>

namespace {
constexpr int kSourceFile = 20430;
constexpr long kReadBytes = 4096;
constexpr int64_t kLengthStep = 40960;
// A seek gives up refining after this many tries and starts from the top.
constexpr int kSeekTries = 64;

// The conversion's weights in thousandths; every product is truncated toward
// zero as a whole number of thousandths, so the tables and the vector lanes
// compute the same exact values.
constexpr int32_t kLumaWeight = 1164, kRedWeight = 1596, kBlueWeight = 2018;
constexpr int32_t kGreenUWeight = -391, kGreenVWeight = -813;

// The clamped tables hold bytes and the others 16-bit values: the same
// numbers in a quarter of the memory, so the three 64 Ki-entry tables stay
// in the cache.
struct CYuvTables {
    std::vector<uint8_t> r, b;
    std::vector<int16_t> g, y;
    CYuvTables() : r(65536), b(65536), g(65536), y(256) {
        auto clamp = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
        for (int a = 0; a < 256; ++a) {
            for (int c = 0; c < 256; ++c) {
                const int32_t ya = kLumaWeight * (a - 16);
                r[a * 256 + c] = clamp((ya + kRedWeight * (c - 128)) / 1000);
                b[a * 256 + c] = clamp((ya + kBlueWeight * (c - 128)) / 1000);
                g[a * 256 + c] = static_cast<int16_t>((kGreenUWeight * (a - 128) + kGreenVWeight * (c - 128)) / 1000);
            }
            y[a] = static_cast<int16_t>(kLumaWeight * (a - 16) / 1000);
        }
    }
};

const CYuvTables& Tables() {
    static const CYuvTables tables;
    return tables;
}

bool g_vectorPath = true;

#if defined(__x86_64__) || defined(__i386__)
// n / 1000 truncated toward zero, for 32-bit lanes holding 2n with
// |n| < 2^22: (2n ± 1) / 2000 lies at least 1/2000 from any whole number on
// the side of zero, far beyond one float rounding, so truncating the float
// quotient gives the exact result.
__attribute__((target("avx2"))) inline __m256i TruncThousandths(__m256i twice) {
    const __m256i away = _mm256_or_si256(_mm256_srai_epi32(twice, 31), _mm256_set1_epi32(1)); // ±1
    const __m256 quotient = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(twice, away)),
                                          _mm256_set1_ps(1.0f / 2000.0f));
    return _mm256_cvttps_epi32(quotient);
}

// Pairs of 16-bit weights for pmaddwd: low × the low half, high × the high.
constexpr int32_t WeightPair(int32_t low, int32_t high) {
    return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFF));
}

// The weighted sum low × the pairs' low halves + high × their high halves,
// in thousandths, truncated.
__attribute__((target("avx2"))) inline __m256i Weighted(__m256i pairs, int32_t low, int32_t high) {
    return TruncThousandths(_mm256_madd_epi16(pairs, _mm256_set1_epi32(WeightPair(2 * low, 2 * high))));
}

// Eight pixels from source column `c` (even) on: the tables' values,
// computed in the lanes (twice each weighted sum, by pmaddwd, then divided).
__attribute__((target("avx2"))) void ConvertEightAvx2(const uint8_t* yRow, const uint8_t* uRow, const uint8_t* vRow,
                                                       uint32_t* out) {
    const __m256i luma = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(yRow)));
    int32_t u4 = 0, v4 = 0;
    std::memcpy(&u4, uRow, 4);
    std::memcpy(&v4, vRow, 4);
    const __m256i u = _mm256_cvtepu8_epi32(_mm_unpacklo_epi8(_mm_cvtsi32_si128(u4), _mm_cvtsi32_si128(u4)));
    const __m256i v = _mm256_cvtepu8_epi32(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v4), _mm_cvtsi32_si128(v4)));
    // (Y − 16, V − 128), (Y − 16, U − 128) and (U − 128, V − 128) as 16-bit pairs.
    const __m256i yv = _mm256_sub_epi16(_mm256_or_si256(luma, _mm256_slli_epi32(v, 16)),
                                        _mm256_set1_epi32(WeightPair(16, 128)));
    const __m256i yu = _mm256_sub_epi16(_mm256_or_si256(luma, _mm256_slli_epi32(u, 16)),
                                        _mm256_set1_epi32(WeightPair(16, 128)));
    const __m256i uv = _mm256_sub_epi16(_mm256_or_si256(u, _mm256_slli_epi32(v, 16)),
                                        _mm256_set1_epi32(WeightPair(128, 128)));
    const __m256i red = Weighted(yv, kLumaWeight, kRedWeight);
    const __m256i blue = Weighted(yu, kLumaWeight, kBlueWeight);
    const __m256i green = _mm256_add_epi32(Weighted(yv, kLumaWeight, 0), Weighted(uv, kGreenUWeight, kGreenVWeight));
    // Saturating packs clamp to 0..255: lanes of 4 blues, 4 greens, 4 reds
    // and 4 zeros per half, then each pixel's bytes gathered.
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(blue, green),
                                              _mm256_packus_epi32(red, _mm256_setzero_si256()));
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                           13, 2, 6, 10, 14, 3, 7, 11, 15);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(bytes, order));
}

// The first eight bytes as floats.
__attribute__((target("avx2"))) inline __m256 Floats(__m128i bytes) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
}

// Sixteen pixels from source column `c` (even) on, in floats: every term
// is an exact whole number of thousandths (each below 2^24) that the tables
// truncate. Red and blue clamp below at 0, so their sums n are taken as
// (n + 1/2) / 1000, which lies at least 1/2000 from a whole number, and for
// a negative n at or below zero, where the pack clamps it; the float sums
// stray by less than 1/10000, so truncating them gives the tables' values.
// Green keeps the tables' two separately truncated terms: the luma's (its
// numerator never a negative multiple of 1000) the same way, the chroma's
// moved half a thousandth away from zero. The chroma terms are worked out
// once for the two pixels that share them.
__attribute__((target("avx2"), always_inline)) inline void ConvertSixteenAvx2(const uint8_t* yRow,
                                                                              const uint8_t* uRow,
                                                                              const uint8_t* vRow, uint32_t* out) {
    const __m256 thousandth = _mm256_set1_ps(0.001f);
    const __m256 u = Floats(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(uRow)));
    const __m256 v = Floats(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(vRow)));
    // Per chroma sample, in thousandths: red's and blue's chroma terms with
    // the luma's offset and the half, and green's chroma term.
    const __m256 redChroma = _mm256_mul_ps(
        _mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(kRedWeight)),
                      _mm256_set1_ps(-kLumaWeight * 16.0f - kRedWeight * 128.0f + 0.5f)),
        thousandth);
    const __m256 blueChroma = _mm256_mul_ps(
        _mm256_add_ps(_mm256_mul_ps(u, _mm256_set1_ps(kBlueWeight)),
                      _mm256_set1_ps(-kLumaWeight * 16.0f - kBlueWeight * 128.0f + 0.5f)),
        thousandth);
    const __m256 greenSum =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(u, _mm256_set1_ps(kGreenUWeight)),
                                    _mm256_mul_ps(v, _mm256_set1_ps(kGreenVWeight))),
                      _mm256_set1_ps(-(kGreenUWeight + kGreenVWeight) * 128.0f));
    const __m256 half = _mm256_or_ps(_mm256_and_ps(greenSum, _mm256_set1_ps(-0.0f)), _mm256_set1_ps(0.5f));
    const __m256i greenChroma = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(greenSum, half), thousandth));
    const __m128i lumas = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yRow));
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                           13, 2, 6, 10, 14, 3, 7, 11, 15);
    for (int half8 = 0; half8 < 2; ++half8) {
        // Each chroma sample twice, for the eight pixels of this half.
        const __m256i pairs =
            half8 == 0 ? _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3) : _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
        const __m256 luma = _mm256_mul_ps(Floats(half8 == 0 ? lumas : _mm_srli_si128(lumas, 8)),
                                          _mm256_set1_ps(kLumaWeight / 1000.0f));
        const __m256i red = _mm256_cvttps_epi32(_mm256_add_ps(luma, _mm256_permutevar8x32_ps(redChroma, pairs)));
        const __m256i blue = _mm256_cvttps_epi32(_mm256_add_ps(luma, _mm256_permutevar8x32_ps(blueChroma, pairs)));
        const __m256 greenLuma = _mm256_add_ps(luma, _mm256_set1_ps((-kLumaWeight * 16.0f + 0.5f) / 1000.0f));
        const __m256i green =
            _mm256_add_epi32(_mm256_cvttps_epi32(greenLuma), _mm256_permutevar8x32_epi32(greenChroma, pairs));
        // Saturating packs clamp to 0..255: lanes of 4 blues, 4 greens, 4
        // reds and 4 zeros per half, then each pixel's bytes gathered.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(blue, green),
                                                  _mm256_packus_epi32(red, _mm256_setzero_si256()));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * half8), _mm256_shuffle_epi8(bytes, order));
    }
}

// Blocks of sixteen pixels from source column `c` (even) on, n of them.
__attribute__((target("avx2"))) void ConvertSixteensAvx2(const uint8_t* yRow, const uint8_t* uRow,
                                                          const uint8_t* vRow, uint32_t* out, int n) {
    for (int i = 0; i < n; ++i) ConvertSixteenAvx2(yRow + 16 * i, uRow + 8 * i, vRow + 8 * i, out + 16 * i);
}

bool HasAvx2() { return VectorLevelAtLeast(VectorLevel::Avx2); }
#endif

// One pixel from its luma, its chroma and the chroma's green term.
inline uint32_t Pixel(const CYuvTables& t, uint8_t luma, uint8_t u, uint8_t v, int32_t greenChroma) {
    const uint32_t red = t.r[luma * 256 + v];
    const uint32_t blue = t.b[luma * 256 + u];
    const auto green = static_cast<uint32_t>(std::clamp<int32_t>(t.y[luma] + greenChroma, 0, 255));
    return red << 16 | green << 8 | blue;
}
} // namespace

void SetYuvVectorPath(bool use) { g_vectorPath = use; }

uint32_t YuvToRgb(uint8_t y, uint8_t u, uint8_t v) {
    const CYuvTables& t = Tables();
    return Pixel(t, y, u, v, t.g[u * 256 + v]);
}

void ConvertYuvToImage(const CYuvPlanes& p, CImage& image, int x, int y, bool alphaOnly) {
    if (!image.HasPixels()) return;
    const int left = std::max(x, image.GetOffsetX());
    const int top = std::max(y, image.GetOffsetY());
    const int right = std::min(x + p.width, image.GetWidth());
    const int bottom = std::min(y + p.height, image.GetHeight());
    if (right <= left || bottom <= top) return;
    const CYuvTables& t = Tables();
    for (int row = top; row < bottom; ++row) {
        const int s = row - y;
        const uint8_t* yRow = p.y + static_cast<ptrdiff_t>(s) * p.yStride;
        const ptrdiff_t chroma = static_cast<ptrdiff_t>(s / 2) * p.chromaStride;
        const uint8_t* uRow = p.u + chroma;
        const uint8_t* vRow = p.v + chroma;
        // The destination pixel of source column c is row[c + x].
        uint32_t* dst = image.GetRow(row);
        int column = left - x;
        const int end = right - x;
        if (alphaOnly) {
            for (; column < end; ++column) {
                const uint32_t blue = t.b[yRow[column] * 256 + uRow[column / 2]];
                dst[column + x] = (dst[column + x] & 0x00FFFFFFu) | blue << 24;
            }
            continue;
        }
        auto single = [&](int c) {
            const uint8_t u = uRow[c / 2], v = vRow[c / 2];
            dst[c + x] = Pixel(t, yRow[c], u, v, t.g[u * 256 + v]);
        };
        if (column & 1) single(column++);
#if defined(__x86_64__) || defined(__i386__)
        if (g_vectorPath && HasAvx2()) {
            const int blocks = (end - column) / 16;
            ConvertSixteensAvx2(yRow + column, uRow + column / 2, vRow + column / 2, dst + column + x, blocks);
            column += 16 * blocks;
            for (; column + 8 <= end; column += 8)
                ConvertEightAvx2(yRow + column, uRow + column / 2, vRow + column / 2, dst + column + x);
        }
#endif
        // Two neighbouring pixels share their chroma and its lookups.
        for (; column + 1 < end; column += 2) {
            const uint8_t u = uRow[column / 2], v = vRow[column / 2];
            const int32_t g = t.g[u * 256 + v];
            dst[column + x] = Pixel(t, yRow[column], u, v, g);
            dst[column + x + 1] = Pixel(t, yRow[column + 1], u, v, g);
        }
        if (column < end) single(column);
    }
}

CTheoraStreamReader::~CTheoraStreamReader() { Close(); }

void CTheoraStreamReader::Close() {
    if (m_decoder) th_decode_free(m_decoder);
    m_decoder = nullptr;
    if (m_setup) th_setup_free(m_setup);
    m_setup = nullptr;
    if (m_initialised) {
        th_comment_clear(&m_comment);
        th_info_clear(&m_info);
        ogg_sync_clear(&m_sync);
    }
    if (m_hasStream) ogg_stream_clear(&m_stream);
    m_hasStream = false;
    m_initialised = false;
    m_headerCount = 0;
    m_file.Close();
}

bool CTheoraStreamReader::ReadData() {
    char* buffer = ogg_sync_buffer(&m_sync, kReadBytes);
    if (!buffer) return false;
    const size_t got = m_file.ReadStdio(buffer, kReadBytes);
    ogg_sync_wrote(&m_sync, static_cast<long>(got));
    return got > 0;
}

void CTheoraStreamReader::SubmitPages() {
    ogg_page page;
    while (ogg_sync_pageout(&m_sync, &page) > 0)
        if (m_hasStream) ogg_stream_pagein(&m_stream, &page);
}

bool CTheoraStreamReader::ReadHeaders() {
    ogg_page page;
    ogg_packet packet;
    // The beginning-of-stream pages: the first one that opens as Theora.
    while (!m_hasStream) {
        while (ogg_sync_pageout(&m_sync, &page) <= 0)
            if (!ReadData()) return false;
        if (!ogg_page_bos(&page)) return false;
        ogg_stream_state stream;
        ogg_stream_init(&stream, ogg_page_serialno(&page));
        ogg_stream_pagein(&stream, &page);
        if (ogg_stream_packetout(&stream, &packet) > 0 &&
            th_decode_headerin(&m_info, &m_comment, &m_setup, &packet) > 0) {
            m_stream = stream;
            m_hasStream = true;
            m_headerCount = 1;
        } else {
            ogg_stream_clear(&stream);
        }
    }
    while (m_headerCount < 3) {
        const int got = ogg_stream_packetout(&m_stream, &packet);
        if (got < 0) return false;
        if (got == 0) {
            ogg_page next;
            if (ogg_sync_pageout(&m_sync, &next) > 0) {
                ogg_stream_pagein(&m_stream, &next);
                continue;
            }
            if (!ReadData()) return false;
            continue;
        }
        if (th_decode_headerin(&m_info, &m_comment, &m_setup, &packet) <= 0) return false;
        ++m_headerCount;
    }
    SubmitPages();
    return true;
}

int CTheoraStreamReader::Open(const CPath& path, int32_t lengthMs) {
    Close();
    m_initialised = true;
    ogg_sync_init(&m_sync);
    th_comment_init(&m_comment);
    th_info_init(&m_info);
    if (m_file.OpenStdio(path, "rb", true) != 0)
        ThrowFatalError(kSourceFile, 270, 0, "Internal Error", "内部で不正な処理を行いました");
    m_fileSize = m_file.GetSize();
    if (!ReadHeaders()) return -1;
    if (m_info.pixel_fmt != TH_PF_420 || m_info.frame_width > kMaxSide || m_info.frame_height > kMaxSide ||
        m_info.pic_width == 0 || m_info.pic_height == 0 || m_info.pic_x + m_info.pic_width > m_info.frame_width ||
        m_info.pic_y + m_info.pic_height > m_info.frame_height || m_info.fps_numerator == 0 ||
        m_info.fps_denominator == 0)
        return -2;
    m_decoder = th_decode_alloc(&m_info, m_setup);
    if (!m_decoder) return -2;
    th_decode_ctl(m_decoder, TH_DECCTL_GET_PPLEVEL_MAX, &m_ppLevelMax, sizeof(m_ppLevelMax));
    m_ppLevel = 0;
    th_decode_ctl(m_decoder, TH_DECCTL_SET_PPLEVEL, &m_ppLevel, sizeof(m_ppLevel));
    m_granuleBias = -th_granule_frame(m_decoder, 0);
    m_nextFrame = 0;
    m_length = lengthMs >= 0 ? lengthMs : ComputeLength();
    return 0;
}

int CTheoraStreamReader::NextPacket(bool keyframeOnly) {
    ogg_packet packet;
    for (;;) {
        while (ogg_stream_packetout(&m_stream, &packet) > 0) {
            if (th_packet_isheader(&packet)) continue;
            const int64_t frame = packet.granulepos >= 0 ? th_granule_frame(m_decoder, packet.granulepos) : m_nextFrame;
            m_nextFrame = frame >= 0 ? frame + 1 : -1;
            // A keyframe found after a seek counts only once its time is known.
            if (keyframeOnly && (frame < 0 || th_packet_iskeyframe(&packet) != 1)) continue;
            if (frame >= 0) {
                ogg_int64_t granule = static_cast<ogg_int64_t>(frame + m_granuleBias) << m_info.keyframe_granule_shift;
                th_decode_ctl(m_decoder, TH_DECCTL_SET_GRANPOS, &granule, sizeof(granule));
            }
            ogg_int64_t granule = -1;
            const int result = th_decode_packetin(m_decoder, &packet, &granule);
            if (result < 0) return -1;
            m_granule = granule;
            m_time = th_granule_time(m_decoder, granule);
            m_frameNumber = th_granule_frame(m_decoder, granule);
            return 0;
        }
        if (!ReadData()) return 1;
        SubmitPages();
    }
}

int CTheoraStreamReader::DecodeFrame(CImage* image, int x, int y) {
    if (!IsReady()) return -1;
    if (!m_seekPicture && NextPacket(false) != 0) return -2;
    m_seekPicture = false;
    if (!image) return 0;
    th_ycbcr_buffer buffer;
    if (th_decode_ycbcr_out(m_decoder, buffer) != 0) return -2;
    // The picture region of the coded frame: even offsets keep the chroma
    // sites aligned.
    const int px = static_cast<int>(m_info.pic_x);
    const int py = static_cast<int>(m_info.pic_y);
    CYuvPlanes planes{buffer[0].data + static_cast<ptrdiff_t>(py) * buffer[0].stride + px,
                      buffer[0].stride,
                      buffer[1].data + static_cast<ptrdiff_t>(py / 2) * buffer[1].stride + px / 2,
                      buffer[2].data + static_cast<ptrdiff_t>(py / 2) * buffer[2].stride + px / 2,
                      buffer[1].stride,
                      GetWidth(),
                      GetHeight()};
    ConvertYuvToImage(planes, *image, x, y, m_alphaOnly);
    return 0;
}

void CTheoraStreamReader::ResetAt(int64_t offset) {
    m_seekPicture = false;
    m_file.SeekStdio(std::clamp<int64_t>(offset, 0, m_fileSize));
    ogg_sync_reset(&m_sync);
    ogg_stream_reset(&m_stream);
    m_nextFrame = offset <= 0 ? 0 : -1;
}

int CTheoraStreamReader::SeekTime(int32_t ms) {
    if (!IsReady()) return -1;
    if (ms > m_length) return -2;
    const double target = ms / 1000.0;
    int64_t n = ms;
    for (int tries = 0;; ++tries) {
        if (tries == kSeekTries) n = 0;
        ResetAt(m_length > 0 ? static_cast<int64_t>(static_cast<double>(n) * m_fileSize / m_length) : 0);
        if (NextPacket(true) != 0) {
            if (n == 0) return -2;
            n = std::max<int64_t>(n - 1000, 0);
            continue;
        }
        if (m_time <= target || n == 0) break;
        n = std::max<int64_t>(static_cast<int64_t>(static_cast<double>(n) - (m_time - target) * 1000.0), 0);
    }
    // Catch up to the picture shown at `ms` (the frame the player's clock
    // names), so the next picture shown is that one and not its predecessor.
    const int64_t frame = static_cast<int64_t>(static_cast<double>(m_info.fps_numerator) * ms /
                                                   (static_cast<double>(m_info.fps_denominator) * 1000.0) +
                                               0.5);
    while (m_frameNumber < frame)
        if (NextPacket(false) != 0) return -3;
    m_seekPicture = true;
    return 0;
}

int32_t CTheoraStreamReader::ComputeLength() {
    // The last granule position of the Theora stream: the end time of its
    // last frame. Pages are looked for from the end, 40960 bytes at a time.
    const int64_t keep = m_file.Tell();
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    double seconds = 0;
    bool found = false;
    const int serial = m_stream.serialno;
    // Each window reaches a page's length past where the one before began,
    // so a page cut by that border is found whole.
    constexpr int64_t kPageMax = 65536;
    for (int64_t start = m_fileSize; !found && start > 0;) {
        const int64_t end = std::min<int64_t>(start + kPageMax, m_fileSize);
        start = std::max<int64_t>(start - kLengthStep, 0);
        ogg_sync_reset(&sync);
        m_file.SeekStdio(start);
        for (int64_t at = start; at < end;) {
            char* buffer = ogg_sync_buffer(&sync, kReadBytes);
            const size_t got = buffer ? m_file.ReadStdio(buffer, kReadBytes) : 0;
            if (got == 0) break;
            at += static_cast<int64_t>(got);
            ogg_sync_wrote(&sync, static_cast<long>(got));
            ogg_page page;
            int result;
            while ((result = ogg_sync_pageout(&sync, &page)) != 0) {
                if (result < 0) continue;
                if (ogg_page_serialno(&page) == serial && ogg_page_granulepos(&page) >= 0) {
                    const double time = th_granule_time(m_decoder, ogg_page_granulepos(&page));
                    seconds = found ? std::max(seconds, time) : time;
                    found = true;
                }
            }
        }
    }
    ogg_sync_clear(&sync);
    m_file.SeekStdio(keep);
    return static_cast<int32_t>(std::clamp(seconds * 1000.0, 0.0, 2147483647.0));
}
