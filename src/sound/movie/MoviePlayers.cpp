/*
 * Plays AVI and MPEG movies by asking a clock for the time and decoding the one frame that belongs
 * to it. The shared base runs play, pause, seek and loop, and takes its time from the sound voice,
 * a stopwatch or a hand-fed counter. The AVI player turns that time into a frame index and decodes
 * into its own image only when the index changes. The MPEG player reuses that opening and decoding
 * with its own return codes, volume and end-of-play rules. Open has to succeed before the other
 * calls have an effect on playback.
 */
#include "sound/movie/MoviePlayers.h"

#include "core/CException.h"
#include "platform/PlatformMovieVideo.h"
#include "sound/CFileMediaSource.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundVoice.h"

#include <algorithm>
#include <cmath>

namespace {
[[noreturn]] void ThrowMovie() { throw CException_Movie(""); }
} // namespace

// ---- Shared clock -------------------------------------------------------

int CClockedMoviePlayer::Play() {
    if (!m_open) return 0;
    // Clears a running or paused state first, so Play on a movie already playing starts its times
    // again from zero.
    Stop();
    m_paused = false;
    m_playing = true;
    m_manualTime = 0;
    m_timeOffset = 0;
    m_stopwatch.Restart();
    if (m_hasAudio) {
        m_sound.GetVoice().SetLoop(m_loop);
        m_sound.GetVoice().Play();
    }
    // Restarted once more so that the time spent starting the voice is not counted as movie time.
    m_stopwatch.Restart();
    return 0;
}

int CClockedMoviePlayer::Stop() {
    if (!m_open || !m_playing) return 0;
    m_playing = false;
    // A stopwatch left paused would stay frozen after the pause flag is gone.
    if (m_paused) m_stopwatch.Resume();
    m_paused = false;
    m_sound.GetVoice().Stop();
    return 0;
}

int CClockedMoviePlayer::Pause() {
    if (!m_open || !m_playing || m_paused) return 0;
    m_stopwatch.Pause();
    m_paused = true;
    m_sound.GetVoice().Pause();
    return 0;
}

int CClockedMoviePlayer::Resume() {
    if (!m_open || !m_playing || !m_paused) return 0;
    m_paused = false;
    m_stopwatch.Resume();
    m_sound.GetVoice().Resume();
    return 0;
}

void CClockedMoviePlayer::SetMute(bool mute) {
    if (!m_hasAudio) return;
    m_sound.SetMutedFlag(mute);
    m_sound.GetVoice().SetMute(mute);
}

int CClockedMoviePlayer::SetLoop(bool loop) {
    if (loop == m_loop) return 1;
    // The position wraps by the new flag at once, while the voice is told only at the next Play.
    m_loop = loop;
    return 0;
}

int CClockedMoviePlayer::SetVolume(int volume) {
    // Kept even without sound, so a level set before opening is there for Open to apply.
    m_volume = volume;
    if (!m_hasAudio) return -1;
    m_sound.GetVoice().SetVolume(volume);
    return 0;
}

int CClockedMoviePlayer::Seek(int32_t ms) {
    if (!m_open) return -1;
    if (m_hasAudio) {
        m_sound.GetVoice().PlayFrom(static_cast<uint32_t>(std::max(ms, 0)));
        return 0;
    }
    // Paused: the time is held at the new position until Resume.
    m_manualTime = static_cast<uint32_t>(std::max(ms, 0));
    // The stopwatch restarts from zero, so the offset carries the position: after Seek(5000), 200
    // ms of running give 5200.
    m_timeOffset = ms;
    m_stopwatch.Restart();
    if (m_paused) m_stopwatch.Pause();
    return 0;
}

int64_t CClockedMoviePlayer::GetClock() {
    // The voice comes first, so pictures follow the sound even if the timer runs differently.
    if (m_hasAudio) return m_sound.GetVoice().GetPositionInPass();
    if (m_realTime) return int64_t{m_stopwatch.Elapsed()} + m_timeOffset;
    return m_manualTime;
}

int32_t CClockedMoviePlayer::WrapTime(int64_t t) const {
    t = std::max<int64_t>(t, 0);
    // With a length of 15000, a time of 32000 becomes 2000 when looping and 15000 when not. That
    // held end value equals the length, which is how IsPlaying sees the end.
    if (m_loop && m_length > 0) return static_cast<int32_t>(t % m_length);
    return static_cast<int32_t>(std::min<int64_t>(t, m_length));
}

int32_t CClockedMoviePlayer::GetPosition() { return m_open ? WrapTime(GetClock()) : 0; }

bool CClockedMoviePlayer::IsPlaying() {
    if (!m_open || !m_playing) return false;
    if (m_realTime && m_hasAudio) return m_sound.GetVoice().IsPlaying();
    return GetPosition() < m_length;
}

void CClockedMoviePlayer::AddTime(uint32_t ms) {
    if (m_open && m_playing && !m_paused) m_manualTime += ms;
}

void CClockedMoviePlayer::CloseClock() {
    // Must come before the flags are cleared, because Stop does nothing once the movie is not open
    // or not playing.
    Stop();
    m_hasVideo = false;
    m_hasAudio = false;
    m_sound.Unload();
    m_open = false;
    m_playing = false;
    m_paused = false;
}

void CClockedMoviePlayer::LoadSoundTrack(const CPath& path) {
    // A track that fails to load is no error: the movie plays silently on one of the other clocks.
    m_hasAudio = m_useAudio && m_sound.Load(path, false, false) == 0;
}

// ---- AVI ----------------------------------------------------------------

CAviMoviePlayer::CAviMoviePlayer() = default;
CAviMoviePlayer::~CAviMoviePlayer() {
    // A fault of the streaming thread waits for the next frame's report.
    CSoundFaultDeferral deferral;
    // The qualified name binds the call to this class, since any derived part is already destroyed
    // here.
    CAviMoviePlayer::Close();
}

void CAviMoviePlayer::OpenVideo(const CPath& path, const char* container, uint32_t fill) {
    auto source = std::make_unique<CFileMediaSource>();
    if (!source->Open(path)) ThrowMovie();
    int code = 0;
    m_video = CPlatformMovieVideo::Open(std::move(source), container, code);
    if (!m_video) ThrowMovie();
    m_frameRate = m_video->GetFrameRate();
    m_frameCount = m_video->GetFrameCount();
    if (m_image.CreateFilled(m_video->GetWidth(), m_video->GetHeight(), fill) != 0) {
        // Dropped before throwing, so no video stays behind without a picture to decode into.
        m_video.reset();
        ThrowMovie();
    }
    m_hasVideo = true;
    m_lastFrame = -1;
    // 450 frames at 30 per second give 15000 ms; the cap below keeps very long movies within 32
    // bits.
    const double length = static_cast<double>(m_frameCount) * 1000.0 / m_frameRate;
    m_length = static_cast<int32_t>(std::min(length, 2147483647.0));
}

int CAviMoviePlayer::Open(const CPath& path) {
    Close();
    if (path.GetText().empty() || path.GetExtension() != "avi") ThrowMovie();
    m_path = path;
    OpenVideo(path, "avi", 0);
    LoadSoundTrack(path);
    if (m_hasAudio) m_sound.GetVoice().SetVolume(m_volume);
    // Set last, so an exception from OpenVideo leaves the player not open.
    m_open = true;
    return 0;
}

int CAviMoviePlayer::Close() {
    CloseClock();
    m_video.reset();
    m_image.Free();
    m_lastFrame = -1;
    return 0;
}

int32_t CAviMoviePlayer::GetFrameRate() const { return static_cast<int32_t>(std::floor(m_frameRate + 0.5)); }

int32_t CAviMoviePlayer::GetFrameIndex() {
    if (!m_video) return -1;
    // The small bias keeps a time exactly on a frame's start on that frame.
    const double frame = std::floor(GetPosition() * m_frameRate / 1000.0 + 1e-9);
    // A movie held at its end lands one past the last frame: 15000 ms at 30 per second is 450, cut
    // to 449 of 450 frames.
    return static_cast<int32_t>(std::clamp<double>(frame, 0, static_cast<double>(m_frameCount - 1)));
}

void CAviMoviePlayer::GetSize(int& width, int& height) const {
    if (!m_video) return;
    width = m_video->GetWidth();
    height = m_video->GetHeight();
}

int32_t CAviMoviePlayer::UpdateFrame() {
    if (!m_video) return -1;
    const int32_t frame = GetFrameIndex();
    if (frame != m_lastFrame) {
        if (m_video->DecodeFrame(frame, m_image.GetPixels(), m_image.GetPitch())) ++m_decodes;
        // Recorded even when decoding fails, so a bad frame is not tried again until the index
        // changes.
        m_lastFrame = frame;
    }
    return m_lastFrame;
}

void CAviMoviePlayer::DrawTo(CImage& target, int x, int y, int width, int height, const CIntRect* clip) {
    if (!m_open || !m_video) return;
    UpdateFrame();
    DrawMoviePicture(m_image, target, x, y, width, height, clip);
}

// ---- MPEG ---------------------------------------------------------------

int CMpegMoviePlayer::Open(const CPath& path) {
    // Checked before Close, so an empty path leaves a movie that is already open untouched.
    if (path.GetText().empty()) return 1;
    Close();
    m_path = path;
    m_realTime = true;
    OpenVideo(path, "mpeg", 0x000000FFu);
    LoadSoundTrack(path);
    m_open = true;
    return 0;
}

int CMpegMoviePlayer::Play() {
    if (!m_open) return 1;
    SetVolume(m_volume);
    return CClockedMoviePlayer::Play();
}

int CMpegMoviePlayer::Stop() {
    // Refusals have their own codes here, 1 for not open and 2 for not playing, where the base
    // returns 0.
    if (!m_open) return 1;
    if (!m_playing) return 2;
    return CClockedMoviePlayer::Stop();
}

int CMpegMoviePlayer::Pause() {
    if (!m_open) return 1;
    if (!m_playing) return 2;
    if (m_paused) return 3;
    return CClockedMoviePlayer::Pause();
}

int CMpegMoviePlayer::Resume() {
    if (!m_open) return 1;
    if (!m_playing) return 2;
    if (!m_paused) return 3;
    return CClockedMoviePlayer::Resume();
}

int CMpegMoviePlayer::SetVolume(int volume) {
    if (!m_hasAudio) return -1;
    // While muted the new level is only remembered, and SetMute(false) applies it later.
    m_sound.GetVoice().SetVolume(m_muted ? -10000 : volume);
    m_volume = volume;
    return 0;
}

void CMpegMoviePlayer::SetMute(bool mute) {
    m_muted = mute;
    if (m_hasAudio) m_sound.GetVoice().SetVolume(mute ? -10000 : m_volume);
}

bool CMpegMoviePlayer::IsPlaying() {
    // A paused movie still counts as playing: it goes on at Resume.
    if (!m_open || !m_playing) return false;
    if (m_hasAudio && !m_loop) return m_sound.GetVoice().IsPlaying();
    // The unwrapped clock is compared, and a looping movie counts as playing until it is stopped.
    return m_loop || GetClock() < m_length;
}

int32_t CMpegMoviePlayer::GetFrameRate() const {
    // Rounds down, so 29.97 gives 29 where the AVI player reports 30.
    return m_frameRate > 0 ? static_cast<int32_t>(std::floor(m_frameRate)) : -1;
}

int32_t CMpegMoviePlayer::UpdateFrame() {
    if (!m_open || !m_hasVideo || !m_playing) return -1;
    const int32_t frame = CAviMoviePlayer::GetFrameIndex();
    if (frame != m_lastFrame) {
        if (m_video->DecodeFrame(frame, m_image.GetPixels(), m_image.GetPitch())) ++m_decodes;
        m_lastFrame = frame;
    }
    // The result is -1 even after a decode, so callers cannot learn the frame from it.
    return -1;
}
