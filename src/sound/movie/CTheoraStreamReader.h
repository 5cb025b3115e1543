#pragma once
#include "core/CFile.h"
#include "core/CPath.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstdint>

class CImage;

// YUV 4:2:0 to 0x00RRGGBB by table (the tables are built once).
struct CYuvPlanes {
    const uint8_t* y;
    int yStride;
    const uint8_t* u;
    const uint8_t* v;
    int chromaStride;
    int width;  // picture width and height
    int height;
};
// Writes the picture at (x, y) of `image`, cut to the image; with
// `alphaOnly` only the alpha bytes change (to the luma's blue level).
void ConvertYuvToImage(const CYuvPlanes& planes, CImage& image, int x, int y, bool alphaOnly);
// Whether the conversion may use the AVX2 lanes where the processor has
// them (default); both paths give the same pixels.
void SetYuvVectorPath(bool use);
// One pixel as the tables give it (0x00RRGGBB).
uint32_t YuvToRgb(uint8_t y, uint8_t u, uint8_t v);

// The Theora stream of an Ogg file, read 4096 bytes at a time through the
// engine's file layer. Pages of other streams (the Vorbis track) are left
// to the sound.
class CTheoraStreamReader {
public:
    // Frame sides beyond this are refused as unsupported.
    static constexpr int kMaxSide = 4096;

    CTheoraStreamReader() = default;
    virtual ~CTheoraStreamReader();
    CTheoraStreamReader(const CTheoraStreamReader&) = delete;
    CTheoraStreamReader& operator=(const CTheoraStreamReader&) = delete;

    // 0; -1 no Theora headers; -2 an unsupported picture format. `lengthMs`
    // -1: the length is found from the last pages of the file. A file that
    // cannot be opened is the fatal "Internal Error".
    int Open(const CPath& path, int32_t lengthMs);
    void Close();
    // 0; -1 not ready; -2 end of stream or a decode error.
    int DecodeFrame(CImage* image, int x, int y);
    // 0; -1 not ready; -2 beyond the length or no keyframe found; -3 the
    // end came while catching up.
    int SeekTime(int32_t ms);

    bool IsReady() const { return m_headerCount >= 3 && m_decoder; }
    void SetAlphaOnly(bool alphaOnly) { m_alphaOnly = alphaOnly; }
    int32_t GetLength() const { return m_length; }
    int GetWidth() const { return static_cast<int>(m_info.pic_width); }
    int GetHeight() const { return static_cast<int>(m_info.pic_height); }
    uint32_t GetRateNumerator() const { return m_info.fps_numerator; }
    uint32_t GetRateDenominator() const { return m_info.fps_denominator; }
    double GetTime() const { return m_time; }
    int64_t GetFrameNumber() const { return m_frameNumber; }

private:
    // Feeds 4096 more bytes to the synchronisation; false at the end.
    bool ReadData();
    void SubmitPages();
    bool ReadHeaders();
    // 0 a packet was decoded; 1 the end; -1 a decode error.
    int NextPacket(bool keyframeOnly);
    void ResetAt(int64_t offset);
    int32_t ComputeLength();

    bool m_alphaOnly = false;
    bool m_initialised = false;
    CFile m_file;
    int64_t m_fileSize = 0;
    int m_headerCount = 0;
    ogg_sync_state m_sync{};
    ogg_stream_state m_stream{};
    bool m_hasStream = false;
    th_info m_info{};
    th_comment m_comment{};
    th_setup_info* m_setup = nullptr;
    th_dec_ctx* m_decoder = nullptr;
    int m_ppLevelMax = 0;
    int m_ppLevel = 0;
    int32_t m_length = 0;
    ogg_int64_t m_granule = -1;
    double m_time = 0;
    int64_t m_frameNumber = -1;
    // Frame number of the next video packet, -1 while unknown (after a seek
    // until a page tells it).
    int64_t m_nextFrame = -1;
    int64_t m_granuleBias = 0;
    // A seek decoded the picture it landed on: the next DecodeFrame shows
    // it instead of reading on.
    bool m_seekPicture = false;
};
