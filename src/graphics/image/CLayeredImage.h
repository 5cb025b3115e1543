#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CImage;
class CPath;

// One record of a layered picture file, in file order.
struct CLayerRecord {
    static constexpr int32_t kPicture = 1;
    static constexpr int32_t kGroupStart = 2;
    static constexpr int32_t kGroupEnd = 3;

    int32_t kind = 0;
    std::string name; // CP932 text
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::array<uint8_t, 8> reserved{}; // kept, not interpreted
    uint8_t visible = 0;
    uint8_t opacity = 0; // 0..255
    int32_t blendMode = 0; // 1 "Normal" .. 29 "PreMulti"
    std::unique_ptr<CImage> picture; // picture layers only: plain storage, alpha significance from the file

    CLayerRecord();
    ~CLayerRecord();
    CLayerRecord(CLayerRecord&&) noexcept;
    CLayerRecord& operator=(CLayerRecord&&) noexcept;
};

// A picture made of named layers and groups, read from a "psx" file: magic
// "PSXImage", version 100, two header values, then the records.
class CLayeredImage {
public:
    static constexpr int32_t kVersion = 100;

    // Parse results, also the error numbers of the load-error box.
    static constexpr int kParseBadMagic = 1;
    static constexpr int kParseBadVersion = 2;
    static constexpr int kParseTruncated = 3;  // the file ends inside a record
    static constexpr int kParseBadLayerSize = 4; // a picture layer of no size, too large, or past the end

    CLayeredImage() = default;
    ~CLayeredImage() { Clear(); }
    CLayeredImage(const CLayeredImage&) = delete;
    CLayeredImage& operator=(const CLayeredImage&) = delete;

    // Clears, reads the file (engine path) and parses it. 0 success; 1 the
    // file could not be read, 2 it is not a valid layered picture, each
    // after the non-fatal load-error box.
    [[nodiscard]] int Load(const CPath& path);
    // Clears and parses the file's bytes; 0 or a parse result. The records
    // read before a failure stay until the next Clear.
    [[nodiscard]] int Parse(std::vector<uint8_t> bytes);
    void Clear();

    int32_t GetVersion() const { return m_version; }
    int32_t GetHeaderValue1() const { return m_header1; }
    int32_t GetHeaderValue2() const { return m_header2; }
    size_t GetCount() const { return m_records.size(); }
    const CLayerRecord& GetRecord(size_t index) const { return m_records[index]; }

private:
    int32_t m_version = 0;
    int32_t m_header1 = 0;
    int32_t m_header2 = 0;
    std::vector<CLayerRecord> m_records;
};
