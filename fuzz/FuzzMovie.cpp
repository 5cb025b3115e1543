// Feeds arbitrary bytes to a movie reader: the AVI or MPEG demuxer with its
// video decoders (every frame decoded, forwards and back), or, built with
// QM_FUZZ_THEORA, the Theora stream reader (open, decode, seek). Every input
// must end in a result code; a crash, a sanitizer report, a hang or an
// exception is a finding.
#include "core/BaseFolder.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformMovieVideo.h"
#include "sound/movie/CTheoraStreamReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class CMemorySource : public CMediaSource {
public:
    CMemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t Read(void* buffer, size_t bytes) override {
        const size_t n = std::min(bytes, m_size - m_at);
        std::memcpy(buffer, m_data + m_at, n);
        m_at += n;
        return n;
    }
    bool Seek(int64_t offset) override {
        if (offset < 0 || static_cast<size_t>(offset) > m_size) return false;
        m_at = static_cast<size_t>(offset);
        return true;
    }
    int64_t Tell() override { return static_cast<int64_t>(m_at); }
    int64_t Size() override { return static_cast<int64_t>(m_size); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

std::string g_folder;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef QM_FUZZ_THEORA
    if (g_folder.empty()) {
        char pattern[] = "/tmp/qm-fuzz-movie-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        g_folder = pattern;
        SetBaseFolder(g_folder + "\\");
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return kAnswerNo; });
    }
    std::FILE* file = std::fopen((g_folder + "/m.ogv").c_str(), "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    CTheoraStreamReader reader;
    if (reader.Open("m.ogv", -1) != 0) return 0;
    CImage image;
    if (image.Create(64, 64) != 0) return 0;
    for (int i = 0; i < 50 && reader.DecodeFrame(i % 2 ? &image : nullptr, -8, -8) == 0; ++i) {
    }
    reader.SeekTime(reader.GetLength() / 2);
    reader.DecodeFrame(&image, 0, 0);
#else
    int code = 0;
    auto video = CPlatformMovieVideo::Open(std::make_unique<CMemorySource>(data, size), QM_FUZZ_CONTAINER, code);
    if (!video) return 0;
    std::vector<uint32_t> pixels(static_cast<size_t>(video->GetWidth()) * video->GetHeight());
    const int64_t count = std::min<int64_t>(video->GetFrameCount(), 200);
    for (int64_t i = 0; i < count; ++i) video->DecodeFrame(i, pixels.data(), video->GetWidth() * 4);
    video->DecodeFrame(0, pixels.data(), video->GetWidth() * 4);
#endif
    return 0;
}
