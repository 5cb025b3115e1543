/*
 * Serves reads from runs of bytes kept in memory and falls back to the inner decoder where no run
 * covers the position. Two positions are tracked: m_position is what the caller sees,
 * m_innerPosition is where the inner decoder stands, and they drift apart while memory is played.
 * Seek and Rewind leave the inner decoder alone on a hit, and Read brings it back into step when
 * its bytes are needed.
 */
#include "sound/CReplayDecoder.h"

#include <algorithm>
#include <cstring>

namespace {
// Flat charge against the kept total for each new run, on top of its bytes.
constexpr size_t kRunBytes = 96;
} // namespace

CReplayDecoder::CReplayDecoder(CSoundDecoder& inner) : m_inner(inner) {
    m_path = inner.GetPath();
    if (const CWaveFormat* format = inner.GetFormat()) m_format = std::make_unique<CWaveFormat>(*format);
    m_length = inner.GetLength();
    m_blockAlign = inner.GetBlockAlign();
    m_bytesPerSecond = inner.GetBytesPerSecond();
    m_totalBytes = inner.GetTotalBytes();
    m_position = m_innerPosition = inner.GetPosition();
    const int64_t align = std::max<int64_t>(m_blockAlign, 1);
    // Rounded down to whole frames, but at least one: 176400 bytes per second at a block align of
    // 4 gives 22050, then 22048.
    m_maxRun = static_cast<size_t>(std::max<int64_t>(m_bytesPerSecond / 8 / align * align, align));
}

int CReplayDecoder::Open(const CPath& path) {
    m_runs.clear();
    m_keptBytes = 0;
    m_runStart = -1;
    const int code = m_inner.Open(path);
    m_position = m_innerPosition = m_inner.GetPosition();
    return code;
}

int CReplayDecoder::Rewind() {
    if (FindRun(0) != m_runs.end()) {
        m_position = 0;
        m_runStart = 0;
        return 0;
    }
    const int code = m_inner.Rewind();
    m_position = m_innerPosition = m_inner.GetPosition();
    StartRun();
    return code;
}

void CReplayDecoder::Seek(int64_t position) {
    if (FindRun(position) != m_runs.end()) {
        m_position = position;
        // If this is a run's own start, that run may go on growing once its bytes are used up.
        // Inside a run, the lookup by start in Read finds nothing and keeping stops.
        m_runStart = position;
        return;
    }
    m_inner.Seek(position);
    m_position = m_innerPosition = m_inner.GetPosition();
    StartRun();
}

// Checks the nearest run that starts at or before the position. With runs of 400 bytes at 0 and
// 1000, position 1200 is found and 1500 is not. An empty run holds no position.
std::map<int64_t, std::vector<uint8_t>>::iterator CReplayDecoder::FindRun(int64_t position) {
    auto it = m_runs.upper_bound(position);
    if (it == m_runs.begin()) return m_runs.end();
    --it;
    return position < it->first + static_cast<int64_t>(it->second.size()) ? it : m_runs.end();
}

void CReplayDecoder::StartRun() {
    m_runStart = -1;
    if (m_keptBytes >= kMaxKeptBytes) return;
    // A run costs its map node too, so that seeks to ever new places stay
    // within the bound.
    if (m_runs.try_emplace(m_position).second) m_keptBytes += kRunBytes;
    m_runStart = m_position;
}

size_t CReplayDecoder::Read(void* buffer, size_t bytes) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < bytes) {
        auto run = FindRun(m_position);
        if (run != m_runs.end()) {
            const size_t offset = static_cast<size_t>(m_position - run->first);
            const size_t n = std::min(bytes - done, run->second.size() - offset);
            std::memcpy(out + done, run->second.data() + offset, n);
            m_position += static_cast<int64_t>(n);
            done += n;
            continue;
        }
        // The seek put off by a hit in memory happens here. If the inner decoder cannot land on
        // the exact position, reading stops, since its bytes would belong elsewhere.
        if (m_innerPosition != m_position) {
            m_inner.Seek(m_position);
            m_innerPosition = m_inner.GetPosition();
            if (m_innerPosition != m_position) break;
        }
        const size_t want = bytes - done;
        const size_t got = m_inner.Read(out + done, want);
        m_innerPosition += static_cast<int64_t>(got);
        // The growing run takes what continues it, up to its length and the
        // room left.
        auto growing = m_runStart < 0 ? m_runs.end() : m_runs.find(m_runStart);
        if (growing != m_runs.end() && growing->first + static_cast<int64_t>(growing->second.size()) == m_position) {
            // Both subtractions are clamped because the sizes are unsigned: the charge for a new
            // run can carry m_keptBytes past the limit, and the difference would wrap.
            const size_t room = std::min(m_maxRun - std::min(m_maxRun, growing->second.size()),
                                         kMaxKeptBytes - std::min(kMaxKeptBytes, m_keptBytes));
            const size_t keep = std::min(got, room);
            growing->second.insert(growing->second.end(), out + done, out + done + keep);
            m_keptBytes += keep;
            // Bytes were left out, so later ones would no longer join the end of the run.
            if (keep < got) m_runStart = -1;
        } else {
            m_runStart = -1;
        }
        m_position += static_cast<int64_t>(got);
        done += got;
        if (got < want) {
            m_lastError = m_inner.GetLastError();
            // A stream that proved shorter than its header said cut its
            // totals to what it held: this decoder's are the same.
            m_totalBytes = m_inner.GetTotalBytes();
            m_length = m_inner.GetLength();
            break;
        }
    }
    return done;
}
