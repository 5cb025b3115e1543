/*
 * Plays a sound that Open has decoded completely into one buffer, so nothing needs refilling
 * afterwards. Two sources of time work together: the clock, counted from m_startTick, and the
 * buffer's own state. A virtual voice leaves its buffer stopped and lives by the clock alone; when
 * it must be heard, SeekAndPlay turns the kept position into a buffer offset. m_endMs is the
 * elapsed time at which a sound without a loop is over.
 */
#include "sound/CStaticVoice.h"

#include "core/Timing.h"
#include "sound/CSoundDecoder.h"
#include "sound/CSoundDevice.h"
#include "sound/VoiceSupport.h"

#include <algorithm>

CSoundVoice::CSoundVoice() { AcquireSoundDevice(); }
CSoundVoice::~CSoundVoice() { ReleaseSoundDevice(); }

// Runs before the base destructor drops the device reference, so the buffer is released while the
// device is still held.
CStaticVoice::~CStaticVoice() { Close(); }

bool CStaticVoice::Open(CSoundDecoder* decoder) {
    if (m_open) Close();
    m_audio = GetSoundOutput();
    if (!m_audio || !decoder || !decoder->GetFormat()) return false;
    m_decoder = decoder;
    m_totalBytes = decoder->GetTotalBytes();
    m_length = decoder->GetLength();
    // A sound shorter than a millisecond still plays (its length reads 0);
    // only a sound without a whole frame has nothing to play.
    if (m_totalBytes < decoder->GetBlockAlign() || m_totalBytes > UINT32_MAX) ThrowSoundError(kSourceVoices, 60, 0);
    m_buffer = CreateVoiceBuffer(*m_audio, *decoder, static_cast<uint32_t>(m_totalBytes), 61);
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    decoder->Rewind();
    if (m_buffer->Lock(0, static_cast<uint32_t>(m_totalBytes), first, firstBytes, second, secondBytes)) {
        const size_t got = decoder->Read(first, firstBytes);
        m_buffer->Unlock();
        if (got != firstBytes) {
            ReleaseVoiceBuffer(m_audio, m_buffer);
            ThrowSoundError(kSourceVoices, 72, static_cast<uint32_t>(got));
        }
    }
    m_startTick = m_positionMs = m_endMs = 0;
    m_volume = 0;
    m_frequencyChanged = false;
    m_virtualAllowed = true;
    m_open = true;
    return true;
}

bool CStaticVoice::Close() {
    Stop();
    ReleaseVoiceBuffer(m_audio, m_buffer);
    m_open = false;
    return true;
}

void CStaticVoice::Play() {
    // m_playing stays set when a sound runs out by itself or is paused, so Play then does nothing
    // until Stop clears it; PlayFrom restarts regardless.
    if (!m_buffer || m_playing) return;
    m_buffer->Stop();
    m_playing = true;
    m_paused = false;
    m_startTick = GetTimeMs();
    m_positionMs = 0;
    m_endMs = m_length;
    if (IsVirtual()) return;
    ApplyVolume();
    m_buffer->SetPlayCursor(0);
    m_buffer->Play(m_loop);
}

void CStaticVoice::PlayFrom(uint32_t ms) {
    if (!m_buffer) return;
    m_playing = true;
    // Dating the start back makes the elapsed time read ms at once.
    m_startTick = GetTimeMs() - ms;
    m_positionMs = ms;
    m_endMs = m_length;
    m_buffer->Stop();
    m_paused = false;
    if (IsVirtual()) return;
    ApplyVolume();
    SeekAndPlay();
}

void CStaticVoice::SeekAndPlay() {
    const uint32_t pass = m_length > 0 ? m_positionMs % m_length : 0;
    // Without a loop, the offset is counted from the start of the last pass. With a length of
    // 1000, an end at 3000 and a position of 2600, it is 2600 + 1000 - 3000 = 600.
    const uint32_t offset = m_loop ? pass : m_positionMs + m_length - m_endMs;
    if (!m_loop && offset >= m_length) {
        Stop();
        return;
    }
    m_buffer->SetPlayCursor(static_cast<uint32_t>(MsToFrameBytes(*m_decoder, offset)));
    m_buffer->Play(m_loop);
}

void CStaticVoice::Stop() {
    if (!m_playing || !m_buffer) return;
    m_buffer->Stop();
    m_buffer->SetPlayCursor(0);
    m_playing = false;
    m_paused = false;
}

void CStaticVoice::Pause() {
    if (!m_playing || m_paused || !m_buffer) return;
    m_positionMs = GetElapsed();
    m_buffer->Stop();
    m_paused = true;
}

void CStaticVoice::Resume() {
    if (!m_playing || !m_paused || !m_buffer) return;
    m_startTick = GetTimeMs() - m_positionMs;
    m_paused = false;
    if (IsVirtual()) return;
    ApplyVolume();
    SeekAndPlay();
}

void CStaticVoice::StopBuffer() { m_buffer->Stop(); }

int CStaticVoice::SetLoop(bool loop) {
    if (loop == m_loop) return 0;
    // Lets the current pass finish: at 2300 ms of a 1000 ms loop the end becomes 3000. m_loop must
    // still be set here, because GetElapsed otherwise caps the time at the old end.
    if (m_playing && m_loop && m_length > 0) m_endMs = m_length * (GetElapsed() / m_length + 1);
    if (m_buffer && m_playing && !m_paused) {
        if (!IsVirtual() && m_buffer->IsPlaying()) m_buffer->Play(loop);
        if (!IsPlaying()) m_playing = false;
    }
    m_loop = loop;
    return 0;
}

bool CStaticVoice::IsPlaying() {
    if (!m_buffer || !m_playing || m_paused) return false;
    if (IsVirtual()) return m_loop || GetTimeMs() - m_startTick < m_endMs;
    return m_buffer->IsPlaying();
}

uint32_t CStaticVoice::GetElapsed() {
    if (!m_buffer || !m_playing) return 0;
    if (m_paused) return m_positionMs;
    // A silent buffer means the end was reached, unless the voice is muted, when the buffer may be
    // stopped on purpose.
    if (!m_muted && !m_buffer->IsPlaying()) return m_endMs;
    const uint32_t t = GetTimeMs() - m_startTick;
    return m_loop ? t : std::min(t, m_endMs);
}

uint32_t CStaticVoice::GetPositionInPass() {
    if (!m_buffer || m_length == 0) return 0;
    if (m_virtualAllowed && !m_frequencyChanged) return GetElapsed() % m_length;
    // After a frequency change the clock no longer matches the data played, so the cursor decides:
    // byte 88200 at 176400 bytes a second is 500 ms.
    const int64_t perSecond = m_decoder->GetBytesPerSecond();
    return perSecond > 0 ? static_cast<uint32_t>(int64_t{m_buffer->GetPlayCursor()} * 1000 / perSecond) : 0;
}
