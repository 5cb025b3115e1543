/*
 * Plays ogv movies, decoding frames into its own image or one lent through SetTargetImage. Open
 * loads the sound track and then the video; GetClock takes the time from the manual count, the
 * voice or the stopwatch. UpdateFrame turns that time into a frame number and decodes forward to
 * it, spreading a lag over several calls or seeking when it grows too large.
 */
#include "sound/movie/CTheoraMoviePlayer.h"

#include "core/CException.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundVoice.h"

#include <algorithm>
#include <cmath>

CTheoraMoviePlayer::CTheoraMoviePlayer() = default;
CTheoraMoviePlayer::~CTheoraMoviePlayer() {
    // A fault of the streaming thread waits for the next frame's report.
    CSoundFaultDeferral deferral;
    CTheoraMoviePlayer::Close();
}

// The loop and real-time settings and the target image are not reset here.
void CTheoraMoviePlayer::Reset() {
    m_reader.Close();
    m_hasVideo = m_hasAudio = m_open = m_playing = m_paused = false;
    m_manualTime = 0;
    m_timeOffset = 0;
    m_lastFrame = -1;
    m_framesBehind = 0;
}

// The sound track is loaded before the video because the reader is given its length, or -1 without
// sound. m_open is set last, so a failed Open leaves it false.
int CTheoraMoviePlayer::Open(const CPath& path) {
    Close();
    Reset();
    if (path.GetText().empty() || path.GetExtension() != "ogv") throw CException_Movie("");
    m_path = path;
    LoadSoundTrack(path);
    const int32_t length = m_hasAudio ? static_cast<int32_t>(m_sound.GetVoice().GetLength()) : -1;
    if (m_reader.Open(path, length) != 0) return -4;
    m_hasVideo = true;
    m_length = m_reader.GetLength();
    if (!m_lent) {
        if (m_ownImage.Create(m_reader.GetWidth(), m_reader.GetHeight()) != 0) return -4;
        m_ownImage.SetAlphaSignificant(false);
    }
    m_open = true;
    return 0;
}

int CTheoraMoviePlayer::Close() {
    CloseClock();
    m_reader.Close();
    if (!m_lent) m_ownImage.Free();
    return 0;
}

int CTheoraMoviePlayer::Play() {
    if (!m_open) return 0;
    // Playing again starts from the first picture: the stream goes back to
    // the top and the picture clock's frame count with it.
    if (m_lastFrame >= 0) m_reader.SeekTime(0);
    m_lastFrame = -1;
    m_framesBehind = 0;
    return CClockedMoviePlayer::Play();
}

// A lent image stays the caller's: it is not freed here and must live as long as it is the target.
// Passing null returns to the own image, which was just freed and is created again by Open.
void CTheoraMoviePlayer::SetTargetImage(CImage* image, int x, int y, bool alphaOnly) {
    m_ownImage.Free();
    m_target = image ? image : &m_ownImage;
    m_lent = image != nullptr;
    m_targetX = x;
    m_targetY = y;
    m_reader.SetAlphaOnly(alphaOnly);
}

// Not passed through WrapTime, unlike GetPosition, so the frame numbers in UpdateFrame can go on
// rising over a loop.
int64_t CTheoraMoviePlayer::GetClock() {
    if (!m_realTime) return m_manualTime;
    if (m_hasAudio) return m_sound.GetVoice().GetElapsed();
    return int64_t{m_stopwatch.Elapsed()} + m_timeOffset;
}

int32_t CTheoraMoviePlayer::GetPosition() {
    if (!m_open) return 0;
    if (!m_realTime) return WrapTime(m_manualTime);
    if (m_hasAudio) return WrapTime(m_sound.GetVoice().GetPositionInPass());
    return WrapTime(int64_t{m_stopwatch.Elapsed()} + m_timeOffset);
}

int CTheoraMoviePlayer::Seek(int32_t ms) {
    if (!m_open) return -1;
    if (m_hasAudio) {
        if (m_sound.GetVoice().IsPlaying()) m_sound.GetVoice().PlayFrom(static_cast<uint32_t>(std::max(ms, 0)));
        return 0;
    }
    return CClockedMoviePlayer::Seek(ms);
}

int CTheoraMoviePlayer::SetVolume(int volume) {
    if (!m_hasAudio) return -1;
    return m_sound.GetVoice().SetVolume(volume);
}

// Rounds to the nearest frame: a rate of 30000/1001 at 1000 ms gives 29.97 + 0.5, cut to 30. The
// cap keeps the conversion to int32_t in range.
int32_t CTheoraMoviePlayer::FrameForTime(int64_t ms) const {
    const double frame = static_cast<double>(m_reader.GetRateNumerator()) * static_cast<double>(ms) /
                         (static_cast<double>(m_reader.GetRateDenominator()) * 1000.0);
    return static_cast<int32_t>(std::min(frame + 0.5, 2147483647.0));
}

int32_t CTheoraMoviePlayer::GetFrameIndex() { return m_open ? FrameForTime(GetPosition()) : -1; }

int32_t CTheoraMoviePlayer::GetFrameRate() const {
    if (!m_open) return -1;
    return static_cast<int32_t>(m_reader.GetRateNumerator() / m_reader.GetRateDenominator());
}

void CTheoraMoviePlayer::GetSize(int& width, int& height) const {
    if (!m_hasVideo) return;
    width = m_reader.GetWidth();
    height = m_reader.GetHeight();
}

// A nonzero decode result with looping on rewinds the stream and decodes the first frame in its
// place.
void CTheoraMoviePlayer::DecodeOne(bool show) {
    CImage* image = show ? m_target : nullptr;
    if (m_reader.DecodeFrame(image, m_targetX, m_targetY) == 0 || !m_loop) return;
    if (m_reader.SeekTime(0) == 0) m_reader.DecodeFrame(image, m_targetX, m_targetY);
}

// m_framesBehind counts the frames still owed to the stream. Going from frame 10 to 16, d is 6 and
// 5 frames are skipped: 2 are decoded unseen now, 3 are left as backlog and one is shown. Later
// calls work off one backlog frame each.
int32_t CTheoraMoviePlayer::UpdateFrame() {
    if (!m_open || !m_hasVideo) return m_lastFrame;
    const int32_t c = FrameForTime(GetClock());
    const int64_t d = int64_t{c} - m_lastFrame;
    if (d <= 0) {
        if (m_framesBehind > 0) {
            DecodeOne(false);
            --m_framesBehind;
        }
        return m_lastFrame;
    }
    int64_t n = 0;
    if (m_framesBehind > 0) {
        n = 1;
        --m_framesBehind;
    }
    const int64_t skipped = d - 1;
    n += std::min<int64_t>(skipped, 2);
    m_framesBehind = static_cast<int32_t>(std::min<int64_t>(m_framesBehind + std::max<int64_t>(skipped - 2, 0), 1 << 30));
    if (m_framesBehind > kMaxBehind) {
        // Too far behind to catch up by decoding: the stream jumps to the clock's time within the
        // pass and the backlog is dropped.
        const int64_t length = m_hasAudio ? int64_t{m_sound.GetVoice().GetLength()} : m_length;
        const int64_t t = length > 0 ? GetClock() % length : 0;
        m_reader.SeekTime(static_cast<int32_t>(t));
        m_framesBehind = 0;
    } else {
        for (int64_t i = 0; i < n; ++i) DecodeOne(false);
    }
    DecodeOne(true);
    m_lastFrame = c;
    return m_lastFrame;
}

void CTheoraMoviePlayer::DrawTo(CImage& target, int x, int y, int width, int height, const CIntRect* clip) {
    if (!m_open || !m_hasVideo || !m_target->HasPixels()) return;
    DrawMoviePicture(*m_target, target, x, y, width, height, clip);
}
