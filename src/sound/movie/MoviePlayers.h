#pragma once
#include "core/CStopwatch.h"
#include "graphics/image/CImage.h"
#include "sound/CSound.h"
#include "sound/CSoundVoice.h"
#include "sound/movie/CMovie.h"

#include <memory>

class CPlatformMovieVideo;

// What the AVI, MPEG and Theora players share: the open/playing/paused
// states, the sound track played by an embedded CSound, and the time taken
// from that track, a stopwatch, or the milliseconds handed to AddTime.
class CClockedMoviePlayer : public CMoviePlayerBase {
public:
    int Play() override;
    int Resume() override;
    int Stop() override;
    int Pause() override;
    void SetUseAudio(bool use) override { m_useAudio = use; }
    void SetRealTime(bool realTime) override { m_realTime = realTime; }
    void SetMute(bool mute) override;
    int SetLoop(bool loop) override;
    int SetVolume(int volume) override;
    int Seek(int32_t ms) override;
    bool HasAudio() const override { return m_hasAudio; }
    bool HasVideo() const override { return m_hasVideo; }
    bool IsPlaying() override;
    bool IsMuted() override { return m_hasAudio && m_sound.GetVoice().IsMuted(); }
    bool IsLoop() const override { return m_loop; }
    int GetVolume() override { return m_hasAudio ? m_sound.GetVoice().GetVolume() : m_volume; }
    int32_t GetLength() const override { return m_length; }
    int32_t GetPosition() override;
    void AddTime(uint32_t ms) override;

protected:
    // The unwrapped time of the pictures.
    virtual int64_t GetClock();
    // Stop, the sound unloaded, every state flag cleared.
    void CloseClock();
    // Loads the sound track when asked to; has audio = it loaded.
    void LoadSoundTrack(const CPath& path);
    // Position `t` wrapped by the loop, or held at the length.
    int32_t WrapTime(int64_t t) const;

    CPath m_path;
    CSound m_sound;
    bool m_hasVideo = false;
    bool m_hasAudio = false;
    bool m_useAudio = true;
    bool m_realTime = true;
    bool m_open = false;
    bool m_paused = false;
    bool m_playing = false;
    CStopwatch m_stopwatch;
    uint32_t m_manualTime = 0;
    int32_t m_timeOffset = 0;
    int m_volume = 0;
    bool m_loop = false;
    int32_t m_length = 0;
};

// Kind 2: "avi" files. Pictures by frame index from the current time.
class CAviMoviePlayer : public CClockedMoviePlayer {
public:
    CAviMoviePlayer();
    ~CAviMoviePlayer() override;
    int Open(const CPath& path) override;
    int Close() override;
    int32_t GetFrameRate() const override;
    int32_t GetFrameIndex() override;
    void GetSize(int& width, int& height) const override;
    CImage* GetImage() override { return m_open && m_video ? &m_image : nullptr; }
    int32_t GetKind() const override { return kMovieKindAvi; }
    int32_t UpdateFrame() override;
    void DrawTo(CImage& target, int x, int y, int width, int height, const CIntRect* clip) override;
    // Pictures decoded so far (a frame asked for twice is decoded once).
    int32_t GetDecodeCount() const { return m_decodes; }

protected:
    // Opens the reader over `container`; failures throw.
    void OpenVideo(const CPath& path, const char* container, uint32_t fill);

    std::unique_ptr<CPlatformMovieVideo> m_video;
    double m_frameRate = 0;
    int64_t m_frameCount = 0;
    int32_t m_lastFrame = -1;
    int32_t m_decodes = 0;
    CImage m_image;
};

// Kind 3: MPEG program streams ("mpg"), their MPEG audio on a stream voice.
// Time always runs (the real-time switch has no effect); looping restarts
// at the end; the frame index is unknown (-1).
class CMpegMoviePlayer : public CAviMoviePlayer {
public:
    int Open(const CPath& path) override;
    int Play() override;
    int Stop() override;
    int Pause() override;
    int Resume() override;
    int SetVolume(int volume) override;
    void SetMute(bool mute) override;
    int GetVolume() override { return m_hasAudio ? m_sound.GetVoice().GetVolume() : -1; }
    int32_t GetLength() const override { return m_open ? m_length : -1; }
    int32_t GetPosition() override { return m_open ? CClockedMoviePlayer::GetPosition() : -1; }
    bool IsPlaying() override;
    int32_t GetFrameRate() const override;
    int32_t GetFrameIndex() override { return -1; }
    int32_t GetKind() const override { return kMovieKindMpeg; }
    void SetRealTime(bool) override {}
    int32_t UpdateFrame() override;

private:
    bool m_muted = false;
};
