#pragma once
#include "sound/CSoundDecoder.h"

#include <cstdint>
#include <map>
#include <vector>

// Stands in front of a sequence voice's decoder and keeps the first bytes
// read after every seek, so that the next seek to the same place plays them
// from memory. A sequence whose jumps play a frame or two over and over then
// costs copies instead of a decoder seek per jump (a compressed stream's
// seek decodes a whole block). Each kept run is at most an eighth of a
// second; runs are kept up to kMaxKeptBytes in all, after which further
// places are read from the decoder as before.
class CReplayDecoder : public CSoundDecoder {
public:
    static constexpr size_t kMaxKeptBytes = size_t{4} << 20;

    // `inner` is open and outlives this decoder; its position becomes ours.
    explicit CReplayDecoder(CSoundDecoder& inner);

    [[nodiscard]] int Open(const CPath& path) override;
    int Rewind() override;
    size_t Read(void* buffer, size_t bytes) override;
    void Seek(int64_t position) override;

    size_t GetKeptBytes() const { return m_keptBytes; }

private:
    // The kept run that holds `position`, or end().
    std::map<int64_t, std::vector<uint8_t>>::iterator FindRun(int64_t position);
    // Starts keeping at the current position (when there is room).
    void StartRun();

    CSoundDecoder& m_inner;
    int64_t m_innerPosition = 0;
    std::map<int64_t, std::vector<uint8_t>> m_runs;
    size_t m_keptBytes = 0;
    size_t m_maxRun = 0;
    int64_t m_runStart = -1; // the run that grows with reads from the decoder; -1 none
};
