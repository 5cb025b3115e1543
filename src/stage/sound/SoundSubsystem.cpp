/*
 * Plugs movies, sound waits and the sound clock into the engine through callbacks, which
 * InstallSoundSubsystem registers. A movie is probed by the factory first and then run by an
 * adapter that owns one CMovie and keeps the sound switch and target picture between calls, so
 * both can be set before Open makes a player. Waits go to the host's sound manager or the shared
 * one, while start-up and shutdown work on the shared one.
 */
#include "stage/sound/SoundSubsystem.h"

#include "engine/EngineServices.h"
#include "core/CException.h"
#include "script/runtime/CScriptHost.h"
#include "sound/CSoundVoice.h"
#include "sound/movie/CMovie.h"
#include "sound/movie/CTheoraMoviePlayer.h"
#include "sound/script/CSoundManager.h"
#include "stage/CMoviePlayer.h"
#include "stage/EngineBuiltins.h"
#include "decor/steps/Waits.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// The movie controller's operations on a CMovie.
class CStageMoviePlayer : public CMoviePlayer {
public:
    explicit CStageMoviePlayer(int32_t type) : m_type(type) {}

    // Returns 0 on success and 1 when the player can't be created or the movie can't be opened;
    // other exceptions than CException_Movie pass through. The sound switch is read here, so
    // EnableSound has no effect until the next Open.
    int Open(const CPath& path) override {
        m_movie.SetUseAudio(m_sound);
        if (m_movie.CreatePlayer(path, m_type) != 0) return 1;
        m_movie.SetUseAudio(m_sound);
        if (m_target) {
            // A target set before Open reaches the player only now, once CreatePlayer has run. For
            // another kind of player the cast gives null and the target is not passed on.
            if (auto* theora = dynamic_cast<CTheoraMoviePlayer*>(m_movie.GetPlayer()))
                theora->SetTargetImage(m_target, m_left, m_top, false);
        }
        try {
            return m_movie.Open(path) == 0 ? 0 : 1;
        } catch (const CException_Movie&) {
            return 1;
        }
    }
    void Play() override { m_movie.Play(); }
    void Pause() override { m_movie.Pause(); }
    void Resume() override { m_movie.Resume(); }
    void Stop() override { m_movie.Stop(); }
    void Update(uint32_t milliseconds) override {
        m_movie.AddTime(milliseconds);
        // Stays -1 until the first Update.
        m_frame = m_movie.UpdateFrame();
    }
    bool IsPlaying() const override { return const_cast<CMovie&>(m_movie).IsPlaying(); }
    double GetFrameRate() const override { return m_movie.GetFrameRate(); }
    void GetFrameSize(int& width, int& height) const override { m_movie.GetSize(width, height); }
    int32_t GetPlayerKind() const override { return m_movie.GetKind(); }
    int32_t GetCurrentFrameNumber() const override { return m_frame; }
    const CImage* GetCurrentFrame() const override { return const_cast<CMovie&>(m_movie).GetImage(); }
    void SetVolume(int32_t hundredthsOfDecibel) override { m_movie.SetVolume(hundredthsOfDecibel); }
    void SetMute(bool mute) override { m_movie.SetMute(mute); }
    void EnableSound(bool enable) override { m_sound = enable; }
    void SetTargetImage(CImage* picture, int left, int top) override {
        m_target = picture;
        m_left = left;
        m_top = top;
        if (auto* theora = dynamic_cast<CTheoraMoviePlayer*>(m_movie.GetPlayer()))
            theora->SetTargetImage(picture, left, top, false);
    }

private:
    int32_t m_type;
    CMovie m_movie;
    bool m_sound = true;
    int32_t m_frame = -1;
    CImage* m_target = nullptr;
    int m_left = 0;
    int m_top = 0;
};

// The waits ask the host's sound manager (the run's, for a host without one).
CSoundManager& ManagerOf(CScriptHost& host) {
    CSoundManager* manager = host.GetSoundManager();
    return manager ? *manager : GetSoundManager();
}

bool IsSoundActing(CScriptHost& host, const std::string& sounds, int32_t action) {
    return ManagerOf(host).IsListBusy(sounds, action);
}

int32_t SoundRestTime(CScriptHost& host, const std::string& sounds, int32_t action) {
    const uint32_t rest = ManagerOf(host).GetListRestTime(sounds, action);
    // Tested before the clamp below, which would turn this endless mark into a long but finite
    // wait.
    if (rest == UINT32_MAX) return -1; // until stopped
    // A rest of 3000000000 becomes 2147483647; a bare cast would make it negative.
    return static_cast<int32_t>(std::min<uint32_t>(rest, INT32_MAX));
}

void LoadDefinitions() {
    SetValidSound(IsSoundAvailable());
    GetSoundManager().Initialize();
}

void Shutdown() {
    SyncSoundState() = CSyncSoundState{};
    GetSoundManager().Shutdown();
}

} // namespace

std::unique_ptr<CMoviePlayer> CreateStageMoviePlayer(const CPath& path, int32_t type) {
    // The probe only shows that a player can be made for this path and type, and goes at return.
    // The adapter makes its own in Open, which can still fail.
    CMovie probe;
    if (probe.CreatePlayer(path, type) != 0) return nullptr;
    return std::make_unique<CStageMoviePlayer>(type);
}

bool ReadSoundClock(const std::string& name, uint32_t& positionMs) {
    CSyncSoundState& state = SyncSoundState();
    // On a refusal positionMs is left as it was.
    if (!state.active || state.name != name) return false;
    return ReadSyncSoundClock(positionMs);
}

void InstallSoundSubsystem() {
    static bool installed = false;
    // A repeated call would add the start and shutdown pair to the engine again.
    if (installed) return;
    installed = true;
    SetMoviePlayerFactory(CreateStageMoviePlayer);
    SetSoundClockReader(ReadSoundClock);
    SetWaitSoundQuery({IsSoundActing, SoundRestTime});
    AddEngineSubsystem({LoadDefinitions, Shutdown});
}
