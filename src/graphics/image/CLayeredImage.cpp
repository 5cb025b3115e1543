/*
 * Turns the bytes of a layered picture file into a list of layer and group records. Load fetches
 * the bytes and hands them to Parse, which checks magic and version, then has ReadRecord fill one
 * record after another from a single stream. Each read starts where the last one ended, so the
 * order of the transfers is the file format.
 */
#include "graphics/image/CLayeredImage.h"

#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/CPath.h"
#include "core/ErrorBox.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"

#include <cstring>

namespace {
constexpr char kMagic[8] = {'P', 'S', 'X', 'I', 'm', 'a', 'g', 'e'};
constexpr int kSourceFile = 10069;

// Reads one record into `record`; picture layers get their pixels. Throws
// CException_IO when the bytes run out; returns kParseBadLayerSize for a
// picture layer that no picture could hold or the file could not fill.
int ReadRecord(CBinaryStream& stream, CLayerRecord& record) {
    stream.Transfer(record.kind);
    stream.TransferString(record.name);
    stream.Transfer(record.left).Transfer(record.top).Transfer(record.right).Transfer(record.bottom);
    stream.TransferBytes(record.reserved.data(), static_cast<int64_t>(record.reserved.size()));
    stream.Transfer(record.visible).Transfer(record.opacity).Transfer(record.blendMode);
    // Other kinds end here; only a picture layer carries a size, an alpha flag and pixels after
    // the common part.
    if (record.kind != CLayerRecord::kPicture) return 0;

    int32_t width = 0, height = 0;
    uint8_t alpha = 0;
    stream.Transfer(width).Transfer(height).Transfer(alpha);
    if (!CImage::IsValidSize(width, height)) return CLayeredImage::kParseBadLayerSize;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // A 100 × 50 layer needs 20000 bytes; checking what is left first avoids allocating for pixels
    // the file does not hold. The size test above keeps the product within kMaxBytes.
    if (bytes > stream.GetRemaining()) return CLayeredImage::kParseBadLayerSize;
    auto picture = std::make_unique<CImage>();
    if (picture->CreateForOverwrite(width, height) != 0) return CLayeredImage::kParseBadLayerSize;
    picture->SetAlphaSignificant(alpha != 0);
    stream.TransferBytes(picture->GetPixels(), static_cast<int64_t>(bytes));
    record.picture = std::move(picture);
    return 0;
}
} // namespace

// Defined here because destroying the picture pointer needs the complete CImage.
CLayerRecord::CLayerRecord() = default;
CLayerRecord::~CLayerRecord() = default;
CLayerRecord::CLayerRecord(CLayerRecord&&) noexcept = default;
CLayerRecord& CLayerRecord::operator=(CLayerRecord&&) noexcept = default;

void CLayeredImage::Clear() {
    m_records.clear();
    m_version = m_header1 = m_header2 = 0;
}

int CLayeredImage::Parse(std::vector<uint8_t> bytes) {
    Clear();
    CBinaryStream stream(false, &bytes);
    try {
        char magic[8];
        stream.TransferBytes(magic, sizeof magic);
        if (std::memcmp(magic, kMagic, sizeof magic) != 0) return kParseBadMagic;
        stream.Transfer(m_version);
        if (m_version != kVersion) return kParseBadVersion;
        int32_t count = 0;
        stream.Transfer(m_header1).Transfer(m_header2).Transfer(count);
        // The count is not trusted for any allocation: records are appended
        // one by one and the bytes run out first.
        for (int32_t i = 0; i < count; ++i) {
            // Appended before it is read, so a record that fails stays last in the list, partly
            // filled.
            m_records.emplace_back();
            if (const int result = ReadRecord(stream, m_records.back())) return result;
        }
    } catch (const CException_IO&) {
        return kParseTruncated;
    }
    return 0;
}

int CLayeredImage::Load(const CPath& path) {
    Clear();
    std::vector<uint8_t> bytes;
    if (const int result = LoadImageFileBytes(path, bytes)) {
        ReportLoadError(kSourceFile, 63, static_cast<uint32_t>(result));
        return 1;
    }
    // The box shows the detailed parse code; the caller learns only which stage failed.
    if (const int result = Parse(std::move(bytes))) {
        ReportLoadError(kSourceFile, 72, static_cast<uint32_t>(result));
        return 2;
    }
    return 0;
}
