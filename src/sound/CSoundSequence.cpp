/*
 * Reads a small script of "sound" and "jump" statements and plays a decoder through the jumps it
 * lists. ParseSoundSequence builds the decoder and collects the jumps. FindJumpFrom then answers
 * which jump applies from a given frame, using a table sorted by source that it builds on demand.
 * FillFromSequence uses both during a refill: it plays plainly up to the source of the voice's
 * current jump, seeks to the target and looks up the next jump from there.
 */
#include "sound/CSoundSequence.h"

#include "core/CFile.h"
#include "core/CTextLexer.h"
#include "core/ErrorBox.h"
#include "core/FileLoadError.h"
#include "core/PathText.h"
#include "platform/PlatformAudio.h"
#include "sound/CSoundDecoder.h"
#include "sound/CSoundDevice.h"
#include "sound/CStreamVoice.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kSourceFile = 10523;

[[noreturn]] void ThrowSyntaxError(int line) {
    ThrowFatalError(kSourceFile, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
}

// A decimal digit run; leading zeros are plain digits ("07" is 7).
bool ParseFrameCount(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const int digit = c - '0';
        // Tests before multiplying, so the value cannot overflow: with 922337203685477580 read so
        // far, a 7 still fits and an 8 is refused.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

int64_t ReadFrames(CTextLexer& lexer, int line) {
    std::string text;
    int64_t value = 0;
    if (lexer.ReadInteger(text) != LexerCode::kOk || !ParseFrameCount(text, value)) ThrowSyntaxError(line);
    return value;
}

} // namespace

bool CSoundSequence::AreJumpsInside(int64_t totalFrames) const {
    for (const auto& entry : m_entries) {
        if (entry->GetKind() != 1) continue;
        const auto& jump = static_cast<const CSoundJump&>(*entry);
        // A source may equal the total, which jumps from the very end, but a target must leave a
        // frame to play: for 1000 frames, 1000 to 0 passes and 0 to 1000 fails.
        if (jump.GetSource() == jump.GetTarget() || jump.GetSource() > totalFrames ||
            jump.GetTarget() >= totalFrames)
            return false;
    }
    return true;
}

std::unique_ptr<CSoundDecoder> ParseSoundSequence(const CPath& sequencePath, CPath& workingPath,
                                                  std::unique_ptr<CSoundSequence>& sequence) {
    sequence = std::make_unique<CSoundSequence>();
    CFile file;
    const int code = file.OpenRead(sequencePath, true);
    if (code != 0) {
        ReportLoadError(kSourceFile, 60, static_cast<uint32_t>(code), sequencePath.GetFullString());
        return nullptr;
    }
    const std::string text(reinterpret_cast<const char*>(file.GetImage()), file.GetSize());
    CTextLexer lexer(text, false);
    std::unique_ptr<CSoundDecoder> decoder;
    bool haveSound = false;
    std::string word;
    for (;;) {
        lexer.SkipBlanks();
        // The end is accepted only between statements. Without a "sound" statement the decoder is
        // still null here.
        if (lexer.IsEnd()) return decoder;
        if (lexer.ReadIdentifier(word) != LexerCode::kOk) ThrowSyntaxError(75);
        if (word == "sound") {
            std::string name;
            // A second "sound" is a syntax error, so the decoder is set at most once.
            if (haveSound || lexer.ReadString(name) != LexerCode::kOk) ThrowSyntaxError(78);
            haveSound = true;
            // The name is resolved against the sequence file's own directory.
            workingPath = CPath(ResolvePath(sequencePath.GetDirectory(), name));
            const std::string extension = workingPath.GetExtension();
            if (extension != "wav" && extension != "ogg" && extension != "avi") ThrowSoundError(kSourceFile, 83, 0);
            decoder = CreateSoundDecoder(extension);
        } else if (word == "jump") {
            const int64_t source = ReadFrames(lexer, 86);
            lexer.SkipBlanks();
            if (lexer.ExpectSymbol(",") != LexerCode::kOk) ThrowSyntaxError(88);
            const int64_t target = ReadFrames(lexer, 89);
            sequence->Add(std::make_unique<CSoundJump>(source, target));
        } else {
            ThrowSyntaxError(92);
        }
        lexer.SkipBlanks();
        if (lexer.ExpectSymbol(";") != LexerCode::kOk) ThrowSyntaxError(95);
    }
}

const CSoundJump* CSoundSequence::FindJumpFrom(int64_t frame) const {
    if (m_bySource.empty()) {
        std::vector<std::pair<int64_t, size_t>> order; // source, place in the file
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i]->GetKind() == 1) order.emplace_back(static_cast<const CSoundJump&>(*m_entries[i]).GetSource(), i);
        }
        if (order.empty()) return nullptr;
        std::sort(order.begin(), order.end());
        m_bySource.resize(order.size());
        size_t last = order.back().second;
        // Walks from the highest source down, carrying the greatest file position met. Jumps from
        // 300, 100 and 200, in file order, sort to 100, 200, 300 with places 1, 2, 0. Frame 0
        // therefore gets the jump from 200 and passes over the one from 100, while frame 201 gets
        // the one from 300.
        for (size_t k = order.size(); k-- > 0;) {
            last = std::max(last, order[k].second);
            m_bySource[k] = {order[k].first, static_cast<const CSoundJump*>(m_entries[last].get())};
        }
    }
    // With equal sources this lands on the first of them, whose entry already covers the others.
    const auto it = std::lower_bound(m_bySource.begin(), m_bySource.end(), frame,
                                     [](const auto& entry, int64_t value) { return entry.first < value; });
    return it == m_bySource.end() ? nullptr : it->second;
}

const CSoundJump* FindSoundJump(const CSoundSequence& sequence, int64_t frame) { return sequence.FindJumpFrom(frame); }

int64_t FillFromSequence(CStreamVoice& voice, int64_t bytes) {
    if (bytes > voice.m_bufferBytes) return 0;
    const int64_t align = voice.m_decoder->GetBlockAlign();
    int64_t written = 0;
    // Jumps taken in a row without writing a byte: a cycle of jumps that
    // never plays anything must not hold the fill for ever.
    size_t idleJumps = 0;
    const size_t jumpLimit = voice.m_sequence->GetEntries().size();
    while (const CSoundJump* jump = voice.m_currentJump) {
        // Bytes left until the jump. With 4-byte blocks, a source of 100 and the decoder at byte 0
        // it is 400: a request for 1000 writes 400, seeks, and goes on with 600.
        const int64_t distance = jump->GetSource() * align - voice.m_decoder->GetPosition();
        if (distance > bytes) break;
        if (distance <= 0 && ++idleJumps > jumpLimit) break;
        // The next jump is looked up from the target, where the decoder will stand after the seek
        // below.
        voice.m_currentJump = FindSoundJump(*voice.m_sequence, jump->GetTarget());
        if (distance > 0) {
            idleJumps = 0;
            written += voice.FillPlain(distance);
            bytes -= distance;
            // After a fault the voice is already stopped, so the decoder is not moved any further.
            if (voice.m_failed.load()) return written;
        }
        voice.m_decoder->Seek(jump->GetTarget() * align);
    }
    return written + voice.FillPlain(bytes);
}
