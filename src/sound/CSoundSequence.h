#pragma once
#include "core/CPath.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CSoundDecoder;
class CStreamVoice;

class CSoundSequenceEntry {
public:
    virtual ~CSoundSequenceEntry() = default;
    virtual int32_t GetKind() const = 0;
};

// Playback reaching `source` continues at `target` (both in sample frames).
class CSoundJump : public CSoundSequenceEntry {
public:
    CSoundJump(int64_t source, int64_t target) : m_source(source), m_target(target) {}
    int32_t GetKind() const override { return 1; }
    int64_t GetSource() const { return m_source; }
    int64_t GetTarget() const { return m_target; }

private:
    int64_t m_source;
    int64_t m_target;
};

// The jumps of a sequence file, in file order; immutable once read.
class CSoundSequence {
public:
    virtual ~CSoundSequence() = default;
    void Add(std::unique_ptr<CSoundSequenceEntry> entry) {
        m_entries.push_back(std::move(entry));
        m_bySource.clear();
    }
    const std::vector<std::unique_ptr<CSoundSequenceEntry>>& GetEntries() const { return m_entries; }
    // True when every jump has a source and target inside `totalFrames` and
    // moves somewhere (a jump onto itself would spin without playing).
    bool AreJumpsInside(int64_t totalFrames) const;

    // Of the jumps whose source is at or after `frame`, the one last in the
    // file; null when there is none. Logarithmic in the number of jumps:
    // a fill may take a jump per sample frame.
    const CSoundJump* FindJumpFrom(int64_t frame) const;

private:
    std::vector<std::unique_ptr<CSoundSequenceEntry>> m_entries;
    // The jumps by source, each with the jump last in the file among it and
    // those after it; built on first use after an Add.
    mutable std::vector<std::pair<int64_t, const CSoundJump*>> m_bySource;
};

// Reads a sequence file into `sequence` (created here; the caller deletes
// it when the load fails), builds the decoder of the sound it names and
// replaces `workingPath` by that sound's path. No decoder when the file
// cannot be read (after the load error box) or names no sound. Syntax
// errors are the fatal "Sintax Error", a sound that is not "wav", "ogg" or
// "avi" the fatal "Sound Error".
std::unique_ptr<CSoundDecoder> ParseSoundSequence(const CPath& sequencePath, CPath& workingPath,
                                                  std::unique_ptr<CSoundSequence>& sequence);

// Of the jumps whose source is at or after `frame`, the one last in the
// file; null when there is none.
const CSoundJump* FindSoundJump(const CSoundSequence& sequence, int64_t frame);

// The sequence voice's fill: writes `bytes` at the write cursor, following
// the jumps. Returns the bytes written (0 when more than the buffer holds).
int64_t FillFromSequence(CStreamVoice& voice, int64_t bytes);
