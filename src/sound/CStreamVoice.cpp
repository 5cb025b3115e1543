/*
 * Plays a long sound through a small ring buffer that is refilled while it runs. Main-thread calls
 * prepare the ring, start it and register the voice; RefillTick then writes decoded data behind
 * the play cursor. m_lock guards the voice between the two sides, and m_counterLock keeps the byte
 * count and its cursor snapshot matched for ElapsedLocked. A fault during filling is stored by
 * MarkFailed and raised by CheckFailure, which most main-thread calls run first. A virtual voice
 * has no running ring and keeps time by the clock.
 */
#include "sound/CStreamVoice.h"

#include "core/Timing.h"
#include "platform/PlatformAudio.h"
#include "sound/CReplayDecoder.h"
#include "sound/CSoundDecoder.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundSequence.h"
#include "sound/VoiceSupport.h"

#include <algorithm>
#include <cstring>

using Guard = std::lock_guard<std::mutex>;

CStreamVoice::CStreamVoice() = default;
CStreamVoice::CStreamVoice(std::unique_ptr<CSoundSequence> sequence) : m_sequence(std::move(sequence)) {}

CStreamVoice::~CStreamVoice() {
    // A kept fault is not reported here, since CheckFailure can throw.
    Guard guard(m_lock);
    StopBuffer();
    m_playing = false;
    ReleaseVoiceBuffer(m_audio, m_buffer);
}

void CStreamVoice::CheckFailure() {
    // The exchange clears the flag as it reads it, so one fault is not reported twice by this
    // voice.
    if (m_failed.exchange(false)) ReportStreamingFault();
}

void CStreamVoice::MarkFailed(int line, int32_t code) {
    // The fault is stored before the flag is raised, so whoever sees the flag finds it. This may
    // run inside a tick, so the voice is not unregistered here: that call waits for a running tick
    // to end.
    StoreStreamingFault(kSourceVoices, line, code);
    m_failed = true;
    if (m_buffer) m_buffer->Stop();
    m_playing = false;
}

void CStreamVoice::CreateBuffer() {
    m_buffer = CreateVoiceBuffer(*m_audio, *m_decoder, static_cast<uint32_t>(m_bufferBytes), 40);
}

bool CStreamVoice::Open(CSoundDecoder* decoder) {
    Guard guard(m_lock);
    CheckFailure();
    // Repeats the steps of Close, which would lock the same non-recursive mutex again.
    if (m_open) {
        StopBuffer();
        m_playing = false;
        ReleaseVoiceBuffer(m_audio, m_buffer);
        m_open = false;
    }
    m_audio = GetSoundOutput();
    if (!m_audio || !decoder || !decoder->GetFormat()) return false;
    // A sequence's jumps seek to the same few places again and again.
    if (m_sequence) {
        // From here on the voice reads, seeks and measures through the replay decoder, not the one
        // passed in.
        m_replay = std::make_unique<CReplayDecoder>(*decoder);
        decoder = m_replay.get();
    }
    m_decoder = decoder;
    m_length = decoder->GetLength();
    const int64_t align = std::max<int64_t>(decoder->GetBlockAlign(), 1);
    // Rounds down to whole blocks so that the ring never wraps inside a frame. At 176400 bytes a
    // second, 333 ms and 4-byte blocks, 58741 becomes 58740.
    m_bufferBytes = decoder->GetBytesPerSecond() * m_bufferMs / 1000 / align * align;
    // A sound must last at least as long as the ring; a shorter one is a fatal error.
    if (m_length < m_bufferMs) ThrowSoundError(kSourceVoices, 70, m_length);
    CreateBuffer();
    m_startTick = m_positionMs = m_endMs = 0;
    m_volume = 0;
    m_virtualAllowed = true;
    m_frequencyChanged = false;
    m_primed = false;
    // Fills the ring now, so the first Play can start without decoding. A fault here throws before
    // m_open is set.
    Prime();
    m_open = true;
    return true;
}

bool CStreamVoice::Close() {
    Guard guard(m_lock);
    StopBuffer();
    m_playing = false;
    m_paused = false;
    ReleaseVoiceBuffer(m_audio, m_buffer);
    m_open = false;
    return true;
}

// --- filling ---------------------------------------------------------------------

bool CStreamVoice::LockAtWriteCursor(int64_t bytes, uint8_t* (&regions)[2], uint32_t (&sizes)[2]) {
    // A range that passes the end of the ring comes back in two pieces: 300 bytes from 900 in a
    // ring of 1000 give 100 and 200.
    return m_buffer->Lock(static_cast<uint32_t>(m_writeCursor), static_cast<uint32_t>(bytes), regions[0],
                          sizes[0], regions[1], sizes[1]);
}

bool CStreamVoice::WriteDecoded(int64_t bytes) {
    uint8_t* regions[2] = {};
    uint32_t sizes[2] = {};
    if (!LockAtWriteCursor(bytes, regions, sizes)) return true;
    // 8-bit samples are unsigned and rest at 128; the wider formats rest at 0.
    const int quiet = m_decoder->GetFormat()->bitsPerSample == 8 ? 128 : 0;
    bool ended = false;
    for (int i = 0; i < 2; ++i) {
        if (sizes[i] == 0) continue;
        // After the data ended the rest stays quiet rather than replaying
        // old bytes.
        const size_t got = ended ? 0 : m_decoder->Read(regions[i], sizes[i]);
        if (got == sizes[i]) continue;
        std::memset(regions[i] + got, quiet, sizes[i] - got);
        ended = true;
    }
    // A short read is a fault unless EndedShort accepts it as the true end of the sound.
    if (ended && !EndedShort()) {
        m_buffer->Unlock();
        MarkFailed(120, m_decoder->GetLastError());
        return false;
    }
    // Moves by the full request even after a short read, because the rest was filled with quiet.
    m_writeCursor = (m_writeCursor + bytes) % m_bufferBytes;
    m_buffer->Unlock();
    return true;
}

bool CStreamVoice::EndedShort() {
    // A decoder that met the clean end of its data before the total its
    // header gave has cut its total to what it read: the sound is that
    // long. Anything else (an error, a file cut while it plays) is a fault.
    if (m_decoder->GetLastError() != 0 || m_decoder->GetPosition() != m_decoder->GetTotalBytes()) return false;
    // At least 1, because other methods divide by the length.
    const uint32_t found = std::max<uint32_t>(m_decoder->GetLength(), 1);
    if (found >= m_length) return true;
    const uint32_t cut = m_length - found;
    m_length = found;
    // The end moves forward with the data: 5000 ms that prove to be 4200 cut 800 from m_endMs. A
    // loop needs no change, as SetLoop works out the end from the new length.
    if (!m_loop) m_endMs -= std::min(m_endMs, cut);
    return true;
}

bool CStreamVoice::WriteSilence(int64_t bytes) {
    uint8_t* regions[2] = {};
    uint32_t sizes[2] = {};
    if (!LockAtWriteCursor(bytes, regions, sizes)) return true;
    const int fill = m_decoder->GetFormat()->bitsPerSample == 8 ? 128 : 0;
    for (int i = 0; i < 2; ++i) {
        if (sizes[i] != 0) std::memset(regions[i], fill, sizes[i]);
    }
    m_writeCursor = (m_writeCursor + bytes) % m_bufferBytes;
    m_buffer->Unlock();
    return true;
}

void CStreamVoice::RewindDecoder() {
    m_decoder->Rewind();
    // The pending jump must match the decoder's position, so a return to the start also returns to
    // the first applicable jump.
    if (m_sequence) m_currentJump = FindSoundJump(*m_sequence, 0);
}

int64_t CStreamVoice::FillPlain(int64_t n) {
    if (n == 0) return 0;
    if (n > m_bufferBytes) return 0;
    const int64_t remaining = m_decoder->GetTotalBytes() - m_decoder->GetPosition();
    // The decoder stands beyond its own total, which is treated as a fault.
    if (remaining < 0) {
        MarkFailed(150, static_cast<int32_t>(remaining));
        return 0;
    }
    bool ok = true;
    if (remaining == 0) {
        if (m_loop) {
            RewindDecoder();
            ok = WriteDecoded(n);
        } else {
            ok = WriteSilence(n);
        }
    } else if (remaining < n) {
        // The request crosses the end of the data. With 300 bytes remaining of 1000 wanted, 300
        // are decoded, and the other 700 come from the start in a loop or are silence otherwise.
        ok = WriteDecoded(remaining);
        if (ok && m_loop) {
            RewindDecoder();
            ok = WriteDecoded(n - remaining);
        } else if (ok) {
            ok = WriteSilence(n - remaining);
        }
    } else {
        ok = WriteDecoded(n);
    }
    if (!ok) return 0;
    // Both counters change under one lock, so a reader does not pair a new count with an old
    // cursor.
    Guard counters(m_counterLock);
    m_bytesWritten += n;
    m_writeCursorSnapshot = m_writeCursor;
    return n;
}

int64_t CStreamVoice::Fill(int64_t bytes) {
    return m_sequence ? FillFromSequence(*this, bytes) : FillPlain(bytes);
}

void CStreamVoice::FillFromStart() {
    m_writeCursor = 0;
    {
        // Counting restarts with each fill from the start, so ElapsedLocked has to add
        // m_positionMs to what the counters give.
        Guard counters(m_counterLock);
        m_bytesWritten = m_writeCursorSnapshot = 0;
    }
    m_buffer->SetPlayCursor(0);
    Fill(m_bufferBytes);
    // Raises a fault of the fill at once. The callers of this path are not refill ticks, so
    // throwing is allowed.
    CheckFailure();
}

void CStreamVoice::Prime() {
    // While m_primed is set, the ring still holds the beginning of the sound; StartBuffer clears
    // it because refills will overwrite that.
    if (m_primed) return;
    RewindDecoder();
    FillFromStart();
    m_primed = true;
}

void CStreamVoice::PositionAt(uint32_t ms) {
    if (m_loop && m_length > 0) ms %= m_length;
    m_decoder->Seek(MsToFrameBytes(*m_decoder, ms));
    FillFromStart();
    // The ring now begins somewhere inside the sound, so the next Play must fill it afresh.
    m_primed = false;
}

bool CStreamVoice::Refill() {
    // The ring itself loops for ever, so a sound without a loop has to be stopped here. Until a
    // tick notices the end, the silence written after the data is played. Sequences are not ended
    // this way.
    if (!m_loop && !m_sequence && ElapsedLocked() >= m_endMs) {
        m_buffer->Stop();
        m_playing = false;
        return false;
    }
    const int64_t cursor = m_buffer->GetPlayCursor();
    int64_t amount = cursor - m_writeCursor;
    // The space already played, counted around the ring: play cursor 10000 and write cursor 30000
    // in a ring of 40000 give -20000 + 40000 = 20000. Equal cursors read as nothing to do, so
    // ticks must come more often than one turn of the ring.
    if (amount < 0) amount += m_bufferBytes;
    if (amount != 0) Fill(amount);
    return !m_failed.load();
}

bool CStreamVoice::RefillTick() {
    if (!m_playing.load()) return false;
    // Must not block: a main-thread call may hold the lock while StopBuffer waits for this very
    // tick to end. A skipped tick loses nothing, as the next Refill measures the whole gap.
    std::unique_lock<std::mutex> lock(m_lock, std::try_to_lock);
    if (!lock.owns_lock()) return true;
    // The voice may have been stopped or closed between the first test and taking the lock.
    if (!m_playing.load() || !m_buffer) return false;
    return Refill();
}

// --- playing -----------------------------------------------------------------------

void CStreamVoice::StopBuffer() {
    // Unregistering comes first, so no tick writes to the buffer once it is stopped or released.
    UnregisterStreamingVoice(this);
    if (m_buffer) m_buffer->Stop();
}

void CStreamVoice::StartBuffer() {
    m_primed = false;
    StopBuffer();
    // The ring loops whatever m_loop says; m_loop decides what the fills write into it.
    m_buffer->Play(true);
    RegisterStreamingVoice(this);
}

void CStreamVoice::SeekAndPlay() {
    // With jumps, elapsed time does not tell where the decoder should stand, so a sequence goes on
    // with the ring and decoder as they are.
    if (m_sequence) {
        StartBuffer();
        return;
    }
    // As in the static voice, an offset without a loop counts from the start of the last pass; at
    // or beyond the length, nothing is left to play.
    const uint32_t offset = m_loop ? m_positionMs % m_length : m_positionMs + m_length - m_endMs;
    if (!m_loop && offset >= m_length) {
        StopBuffer();
        m_playing = false;
        m_paused = false;
        return;
    }
    PositionAt(offset);
    StartBuffer();
}

void CStreamVoice::Play() {
    Guard guard(m_lock);
    CheckFailure();
    if (!m_buffer || m_playing) return;
    StopBuffer();
    m_paused = false;
    m_startTick = GetTimeMs();
    m_positionMs = 0;
    m_endMs = m_length;
    // Comes before m_playing is set, so a fault thrown while filling leaves the voice stopped.
    Prime();
    m_playing = true;
    if (IsVirtual()) return;
    ApplyVolume();
    StartBuffer();
}

void CStreamVoice::PlayFrom(uint32_t ms) {
    Guard guard(m_lock);
    CheckFailure();
    if (!m_buffer) return;
    StopBuffer();
    m_startTick = GetTimeMs() - ms;
    m_positionMs = ms;
    m_endMs = m_length;
    m_playing = true;
    // A paused voice stays paused and keeps the new position; Resume starts it from there.
    if (m_paused || IsVirtual()) return;
    ApplyVolume();
    SeekAndPlay();
}

void CStreamVoice::Stop() {
    Guard guard(m_lock);
    CheckFailure();
    if (!m_playing || !m_buffer) return;
    StopBuffer();
    m_playing = false;
    m_paused = false;
}

void CStreamVoice::Pause() {
    Guard guard(m_lock);
    CheckFailure();
    if (!m_playing || m_paused || !m_buffer) return;
    // Must be read before the ring stops and m_paused is set, since a paused voice just returns
    // m_positionMs.
    m_positionMs = ElapsedLocked();
    StopBuffer();
    m_paused = true;
}

void CStreamVoice::Resume() {
    Guard guard(m_lock);
    CheckFailure();
    if (!m_playing || !m_paused || !m_buffer) return;
    // Moves the start so that the clock of a virtual voice leaves out the pause.
    m_startTick = GetTimeMs() - m_positionMs;
    m_primed = false;
    m_paused = false;
    if (IsVirtual()) return;
    ApplyVolume();
    SeekAndPlay();
}

void CStreamVoice::SetMute(bool mute) {
    Guard guard(m_lock);
    CheckFailure();
    SetMuteUnlocked(mute);
}

void CStreamVoice::SetMuteRestart(bool mute) {
    std::unique_lock<std::mutex> lock(m_lock);
    CheckFailure();
    if (!(m_muted && !mute && m_buffer && m_playing && !m_paused && m_positionMs == 0)) {
        // SetMute takes the lock itself, so it must be given up first.
        lock.unlock();
        SetMute(mute);
        return;
    }
    // Muted since its start: the listener has heard nothing yet, so the
    // sound begins now from its beginning.
    const bool wasVirtual = IsVirtual();
    m_muted = false;
    StopBuffer();
    if (!wasVirtual) {
        ReleaseVoiceBuffer(m_audio, m_buffer);
        CreateBuffer();
    }
    m_primed = false;
    m_startTick = GetTimeMs();
    m_endMs = m_length;
    Prime();
    ApplyVolume();
    StartBuffer();
}

int CStreamVoice::SetVolume(int volume) {
    Guard guard(m_lock);
    return SetVolumeUnlocked(volume);
}

int CStreamVoice::SetFrequency(int hz) {
    Guard guard(m_lock);
    CheckFailure();
    return SetFrequencyUnlocked(hz);
}

int CStreamVoice::SetVirtualPlay(bool allowed) {
    Guard guard(m_lock);
    CheckFailure();
    return SetVirtualPlayUnlocked(allowed);
}

int CStreamVoice::SetLoop(bool loop) {
    Guard guard(m_lock);
    if (loop == m_loop) return 0;
    // The current pass plays to its end: 4500 ms into a 2000 ms loop gives 2000 * (2 + 1) = 6000.
    // The elapsed time is taken while m_loop is still set, as it would otherwise be capped at the
    // old end.
    if (m_playing && m_loop && m_length > 0) m_endMs = m_length * (ElapsedLocked() / m_length + 1);
    m_loop = loop;
    return 0;
}

// --- queries ---------------------------------------------------------------------------

// These take the lock too: the refill shortens the length and the end
// of a stream that proves shorter than its header said.
bool CStreamVoice::IsPlaying() {
    Guard guard(m_lock);
    CheckFailure();
    if (!m_buffer || !m_playing || m_paused) return false;
    // A sequence counts as playing until it is stopped, because its jumps make the length useless
    // as an end.
    if (m_loop || m_sequence) return true;
    return ElapsedLocked() < m_endMs;
}

uint32_t CStreamVoice::GetElapsed() {
    Guard guard(m_lock);
    CheckFailure();
    return ElapsedLocked();
}

uint32_t CStreamVoice::GetLength() {
    Guard guard(m_lock);
    return m_length;
}

uint32_t CStreamVoice::ElapsedLocked() {
    if (!m_buffer || !m_playing) return 0;
    if (m_paused) return m_positionMs;
    if (IsVirtual()) {
        const uint32_t t = GetTimeMs() - m_startTick;
        return m_loop ? t : std::min(t, m_endMs);
    }
    int64_t written = 0;
    int64_t snapshot = 0;
    {
        Guard counters(m_counterLock);
        written = m_bytesWritten;
        snapshot = m_writeCursorSnapshot;
    }
    const int64_t cursor = m_buffer->GetPlayCursor();
    int64_t laps = written / m_bufferBytes;
    // Data at or after the write cursor belongs to the turn before. With 100000 bytes written to a
    // ring of 40000, the snapshot is 20000: cursor 10000 means 2 * 40000 + 10000 = 90000 played,
    // cursor 30000 means 40000 + 30000 = 70000. Right after a first fill, cursor 0 gives 0.
    if (cursor >= snapshot) --laps;
    const int64_t played = laps * m_bufferBytes + cursor;
    const int64_t perSecond = m_decoder->GetBytesPerSecond();
    int64_t t = perSecond > 0 ? played * 1000 / perSecond + m_positionMs : 0;
    t = std::clamp<int64_t>(t, 0, UINT32_MAX);
    const auto elapsed = static_cast<uint32_t>(t);
    return m_loop ? elapsed : std::min(elapsed, m_endMs);
}

uint32_t CStreamVoice::GetPositionInPass() {
    Guard guard(m_lock);
    CheckFailure();
    return m_length ? ElapsedLocked() % m_length : 0;
}

int CStreamVoice::GetLevels(uint32_t frames, uint16_t* left, uint16_t* right) {
    Guard guard(m_lock);
    CheckFailure();
    if (!m_buffer) return 1;
    const CWaveFormat& f = *m_decoder->GetFormat();
    const uint32_t cursor = m_buffer->GetPlayCursor();
    // Multiplied in 64 bits, so a huge frame count cannot wrap round and pass the size test below.
    const uint64_t bytes = uint64_t{frames} * f.blockAlign;
    uint8_t* regions[2] = {};
    uint32_t sizes[2] = {};
    if (bytes > static_cast<uint64_t>(m_bufferBytes) ||
        !m_buffer->Lock(cursor, static_cast<uint32_t>(bytes), regions[0], sizes[0], regions[1], sizes[1]))
        return 2;
    // Runs on across both regions, so the levels stay in playing order when the range wraps.
    uint32_t k = 0;
    for (int r = 0; r < 2; ++r) {
        for (uint32_t at = 0; at + f.blockAlign <= sizes[r]; at += f.blockAlign, ++k)
            FrameLevel(regions[r] + at, f.bitsPerSample, f.channels, left[k], right[k]);
    }
    return 0;
}

int CStreamVoice::GetLevel(uint16_t& left, uint16_t& right) { return GetLevels(1, &left, &right); }
