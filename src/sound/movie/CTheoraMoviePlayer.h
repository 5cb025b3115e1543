#pragma once
#include "sound/movie/CTheoraStreamReader.h"
#include "sound/movie/MoviePlayers.h"

// Kind 4: Ogg Theora ("ogv") with its Vorbis track. Pictures go into the
// player's own picture or one lent by the user (at an offset, optionally
// into the alpha bytes only). When decoding falls far behind, it seeks.
class CTheoraMoviePlayer : public CClockedMoviePlayer {
public:
    // A backlog beyond this many frames is resolved by a seek.
    static constexpr int32_t kMaxBehind = 30;

    CTheoraMoviePlayer();
    ~CTheoraMoviePlayer() override;

    // 0, or -4 when the stream cannot be read; an empty path or another
    // extension throws CException_Movie.
    int Open(const CPath& path) override;
    int Close() override;
    int Play() override;
    int Seek(int32_t ms) override;
    int SetVolume(int volume) override;
    int GetVolume() override { return m_hasAudio ? m_sound.GetVoice().GetVolume() : -1; }
    int32_t GetPosition() override;
    int32_t GetFrameRate() const override;
    int32_t GetFrameIndex() override;
    void GetSize(int& width, int& height) const override;
    CImage* GetImage() override { return m_open ? m_target : nullptr; }
    int32_t GetKind() const override { return kMovieKindTheora; }
    int32_t UpdateFrame() override;
    void DrawTo(CImage& target, int x, int y, int width, int height, const CIntRect* clip) override;

    // Pictures go into `image` (lent, never deleted) at (x, y) from now on.
    void SetTargetImage(CImage* image, int x, int y, bool alphaOnly);
    int32_t GetFramesBehind() const { return m_framesBehind; }
    int32_t GetLastFrameIndex() const { return m_lastFrame; }

protected:
    int64_t GetClock() override;

private:
    void Reset();
    // Decodes one frame (shown or not); at the end with loop on, from the
    // top again.
    void DecodeOne(bool show);
    int32_t FrameForTime(int64_t ms) const;

    int m_targetX = 0;
    int m_targetY = 0;
    CImage m_ownImage;
    CImage* m_target = &m_ownImage;
    bool m_lent = false;
    CTheoraStreamReader m_reader;
    int32_t m_lastFrame = -1;
    int32_t m_framesBehind = 0;
};

