/*
 * Holds the volume, frequency and mute handling of a voice with one audio buffer, and moves that
 * voice between real and virtual play. While virtual, the buffer is stopped and the elapsed time
 * is the clock minus m_startTick; on return the buffer restarts from that point. The Unlocked
 * methods take no lock themselves.
 */
#include "sound/CBufferVoice.h"

#include "core/Timing.h"
#include "platform/PlatformAudio.h"
#include "sound/CSoundDecoder.h"

int CBufferVoice::SetPan(int pan) { return m_buffer ? m_buffer->SetPan(pan) : 1; }
int CBufferVoice::GetVolume() { return m_buffer ? m_volume : 0; }
int CBufferVoice::GetPan() { return m_buffer ? m_buffer->GetPan() : 0; }
int CBufferVoice::GetFrequency() { return m_buffer ? static_cast<int>(m_buffer->GetFrequency()) : 0; }

void CBufferVoice::ApplyVolume() { (void)m_buffer->SetVolume(m_muted ? kAudioVolumeMin : m_volume); }

void CBufferVoice::SetMuteUnlocked(bool mute) {
    if (mute == m_muted) return;
    const bool virtualWhenMuted = CanPlayVirtually();
    m_muted = mute;
    if (!m_buffer || !m_playing || m_paused) return;
    if (mute) {
        if (virtualWhenMuted) StopBuffer();
        else ApplyVolume();
    } else if (virtualWhenMuted) {
        // A start tick of 1000 and a clock of 3500 give 2500 ms. The volume is restored before the
        // restart, so the buffer does not resume at the muted level.
        m_positionMs = GetTimeMs() - m_startTick;
        ApplyVolume();
        SeekAndPlay();
    } else {
        ApplyVolume();
    }
}

void CBufferVoice::ReevaluateVirtual(bool wasVirtual) {
    if (!m_playing || m_paused || !m_muted || wasVirtual == IsVirtual()) return;
    if (wasVirtual) {
        m_positionMs = GetTimeMs() - m_startTick;
        ApplyVolume();
        SeekAndPlay();
    } else {
        // The elapsed time is taken while the buffer still plays, before stopping it.
        m_positionMs = ElapsedUnlocked();
        StopBuffer();
    }
}

int CBufferVoice::SetVolumeUnlocked(int volume) {
    m_volume = volume;
    if (!m_buffer) return 1;
    // The new volume is already stored, and ApplyVolume hands it to the buffer at unmute.
    if (m_muted) return 0;
    return m_buffer->SetVolume(volume);
}

int CBufferVoice::SetFrequencyUnlocked(int hz) {
    if (!m_buffer) return 1;
    if (hz < 0) return kAudioInvalidParam;
    // Taken before the change, because IsVirtual depends on m_frequencyChanged. Going back to the
    // format's own rate makes virtual play possible again.
    const bool wasVirtual = IsVirtual();
    const int result = m_buffer->SetFrequency(static_cast<uint32_t>(hz));
    if (result != kAudioOk) return result;
    m_frequencyChanged = static_cast<uint32_t>(hz) != m_decoder->GetFormat()->samplesPerSec;
    ReevaluateVirtual(wasVirtual);
    return result;
}

int CBufferVoice::SetVirtualPlayUnlocked(bool allowed) {
    const bool wasVirtual = IsVirtual();
    m_virtualAllowed = allowed;
    if (m_buffer) ReevaluateVirtual(wasVirtual);
    return 0;
}
