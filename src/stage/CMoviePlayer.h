#pragma once
#include <cstdint>
#include <memory>

class CImage;
class CPath;

// What the movie controller asks of a movie player. The sound subsystem
// installs the factory of its players; tests install their own.
class CMoviePlayer {
public:
    // The kind that can decode straight into a picture.
    static constexpr int32_t kDirectKind = 4;

    virtual ~CMoviePlayer() = default;
    // 0 when the file is open and ready to play.
    virtual int Open(const CPath& path) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Stop() = 0;
    virtual void Update(uint32_t milliseconds) = 0;
    // False once the movie has ended or was stopped.
    virtual bool IsPlaying() const = 0;
    virtual double GetFrameRate() const = 0;
    virtual void GetFrameSize(int& width, int& height) const = 0;
    virtual int32_t GetPlayerKind() const = 0;
    virtual int32_t GetCurrentFrameNumber() const = 0;
    // The picture of the current frame; null before the first frame.
    virtual const CImage* GetCurrentFrame() const = 0;
    // Hundredths of a decibel; -10000 is silence.
    virtual void SetVolume(int32_t hundredthsOfDecibel) = 0;
    virtual void SetMute(bool mute) = 0;
    virtual void EnableSound(bool enable) = 0;
    // Only the direct kind uses it: frames are decoded into `picture` with
    // their top left corner at (left, top).
    virtual void SetTargetImage(CImage* picture, int left, int top) { (void)picture, (void)left, (void)top; }
};

// Makes a player for the file; `type` 2 chooses it by the file's extension.
// Null when no player can play it.
using MoviePlayerFactory = std::unique_ptr<CMoviePlayer> (*)(const CPath& path, int32_t type);
void SetMoviePlayerFactory(MoviePlayerFactory factory);
std::unique_ptr<CMoviePlayer> CreateMoviePlayer(const CPath& path, int32_t type);
