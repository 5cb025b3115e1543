#pragma once
#include "core/CPath.h"

#include <cstdint>
#include <memory>
#include <string>

class CImage;
struct CIntRect;

// Player kinds.
enum : int32_t {
    kMovieKindNull = 1,
    kMovieKindAvi = 2,
    kMovieKindMpeg = 3,
    kMovieKindTheora = 4,
};

// What every movie player answers. Times are milliseconds. Open failures
// throw CException_Movie with an empty message.
class CMoviePlayerBase {
public:
    virtual ~CMoviePlayerBase() = default;
    virtual int Open(const CPath& path) = 0;
    virtual int Close() = 0;
    virtual int Play() = 0;
    virtual int Resume() = 0;
    virtual int Stop() = 0;
    virtual int Pause() = 0;
    // Before Open: whether Open also loads the sound track (default true).
    virtual void SetUseAudio(bool use) = 0;
    // True: time from the sound track or a stopwatch; false: only AddTime.
    virtual void SetRealTime(bool realTime) = 0;
    virtual void SetMute(bool mute) = 0;
    // 1 when unchanged, else 0.
    virtual int SetLoop(bool loop) = 0;
    // Hundredths of a decibel; -1 without sound.
    virtual int SetVolume(int volume) = 0;
    virtual int Seek(int32_t ms) = 0;
    virtual bool HasAudio() const = 0;
    virtual bool HasVideo() const = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsMuted() = 0;
    virtual bool IsLoop() const = 0;
    virtual int GetVolume() = 0;
    virtual int32_t GetLength() const = 0;
    virtual int32_t GetFrameRate() const = 0;
    virtual int32_t GetPosition() = 0;
    virtual int32_t GetFrameIndex() = 0;
    virtual void GetSize(int& width, int& height) const = 0;
    virtual CImage* GetImage() = 0;
    virtual int32_t GetKind() const = 0;
    // Brings the picture up to the current time; the frame index.
    virtual int32_t UpdateFrame() = 0;
    // Draws the current picture into `target` at (x, y), w × h (-1 = the
    // picture's own size), inside (0, 0, w, h) ∩ `clip` when a clip is given.
    virtual void DrawTo(CImage& target, int x, int y, int width, int height, const CIntRect* clip) = 0;
    virtual void AddTime(uint32_t ms) = 0;
};

// The player that does nothing.
class CNullMoviePlayer : public CMoviePlayerBase {
public:
    int Open(const CPath&) override { return 0; }
    int Close() override { return 0; }
    int Play() override { return 0; }
    int Resume() override { return 0; }
    int Stop() override { return 0; }
    int Pause() override { return 0; }
    void SetUseAudio(bool) override {}
    void SetRealTime(bool) override {}
    void SetMute(bool) override {}
    int SetLoop(bool) override { return 0; }
    int SetVolume(int) override { return -1; }
    int Seek(int32_t) override { return -1; }
    bool HasAudio() const override { return false; }
    bool HasVideo() const override { return false; }
    bool IsPlaying() override { return false; }
    bool IsMuted() override { return false; }
    bool IsLoop() const override { return false; }
    int GetVolume() override { return -10000; }
    int32_t GetLength() const override { return -1; }
    int32_t GetFrameRate() const override { return -1; }
    int32_t GetPosition() override { return -1; }
    int32_t GetFrameIndex() override { return -1; }
    void GetSize(int& width, int& height) const override { width = height = 0; }
    CImage* GetImage() override { return nullptr; }
    int32_t GetKind() const override { return kMovieKindNull; }
    int32_t UpdateFrame() override { return -1; }
    void DrawTo(CImage&, int, int, int, int, const CIntRect*) override {}
    void AddTime(uint32_t) override {}
};

// What the engine holds: a player of any kind, exchanged by CreatePlayer,
// to which every operation is forwarded.
class CMovie : public CMoviePlayerBase {
public:
    CMovie();
    ~CMovie() override;
    CMovie(const CMovie&) = delete;
    CMovie& operator=(const CMovie&) = delete;

    // 0, or -1 when the extension does not suit `type` (the player stays).
    int CreatePlayer(const CPath& path, int32_t type);
    // Takes `player` as the current one (null leaves the holder empty; tests
    // and the factory use it).
    void ResetPlayer(std::unique_ptr<CMoviePlayerBase> player) { m_player = std::move(player); }
    CMoviePlayerBase* GetPlayer() const { return m_player.get(); }

    int Open(const CPath& path) override { return m_player->Open(path); }
    int Close() override { return m_player->Close(); }
    int Play() override { return m_player->Play(); }
    int Resume() override { return m_player->Resume(); }
    int Stop() override { return m_player->Stop(); }
    int Pause() override { return m_player->Pause(); }
    void SetUseAudio(bool use) override { m_player->SetUseAudio(use); }
    void SetRealTime(bool realTime) override { m_player->SetRealTime(realTime); }
    void SetMute(bool mute) override { m_player->SetMute(mute); }
    int SetLoop(bool loop) override { return m_player->SetLoop(loop); }
    int SetVolume(int volume) override { return m_player->SetVolume(volume); }
    int Seek(int32_t ms) override { return m_player->Seek(ms); }
    bool HasAudio() const override { return m_player->HasAudio(); }
    bool HasVideo() const override { return m_player->HasVideo(); }
    bool IsPlaying() override { return m_player->IsPlaying(); }
    bool IsMuted() override { return m_player->IsMuted(); }
    bool IsLoop() const override { return m_player->IsLoop(); }
    int GetVolume() override { return m_player->GetVolume(); }
    int32_t GetLength() const override { return m_player->GetLength(); }
    int32_t GetFrameRate() const override { return m_player->GetFrameRate(); }
    int32_t GetPosition() override { return m_player->GetPosition(); }
    int32_t GetFrameIndex() override { return m_player->GetFrameIndex(); }
    void GetSize(int& width, int& height) const override { m_player->GetSize(width, height); }
    CImage* GetImage() override { return m_player->GetImage(); }
    int32_t GetKind() const override { return m_player->GetKind(); }
    int32_t UpdateFrame() override { return m_player->UpdateFrame(); }
    void DrawTo(CImage& target, int x, int y, int width, int height, const CIntRect* clip) override {
        m_player->DrawTo(target, x, y, width, height, clip);
    }
    void AddTime(uint32_t ms) override { m_player->AddTime(ms); }

private:
    std::unique_ptr<CMoviePlayerBase> m_player;
};

// Makes the player for `type` (1 null, 2 by extension, 3 MPEG, 4 AVI,
// 5 Theora) in `holder`; -1 when the extension does not suit the type.
int CreateMoviePlayer(const std::string& extension, CMovie& holder, int32_t type);

// Draws `picture` scaled to w × h at (x, y) of `target`, only inside
// (0, 0, w, h) ∩ `clip` (when given) ∩ the target.
void DrawMoviePicture(const CImage& picture, CImage& target, int x, int y, int width, int height,
                      const CIntRect* clip);
