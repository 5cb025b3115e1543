#pragma once
#include "game/scenes/CGameScene.h"
#include "game/scenes/gallery/GalleryEntries.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CDecorSlider;
class CScriptSound;
struct CShareScreenValues;

// The title's ギャラリー: "ZELSysMain/Script/Gallery.txt" shows four
// collections that fill as the game is played (pictures, music, story
// scenes, trophies) page by page. The scene decides which entries exist and
// are unlocked, shows the completion rate, marks what was not looked at yet
// as new, remembers the position in each collection in the share data,
// opens pictures in the viewer, plays music with a small player and
// replays story scenes on a fresh play.
class CGalleryScene : public CGameScene {
public:
    static constexpr int32_t kStarting = 100, kGraphics = 101, kMusic = 102, kScene = 103, kReplayDialog = 104,
                             kReplay = 105, kTrophy = 106, kLeave = 107;

    CGalleryScene();
    ~CGalleryScene() override;
    CStageBase* Clone() const override;

    void Start() override;
    void ResetState() override;
    void UpdateFrame(uint32_t elapsedMs) override;
    void ExecuteSystemOrder(const CCommand& order) override;
    void OnChildResult(const std::string& result) override;
    int32_t HandleInput(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Music played here is not recorded as heard.
    void OnSoundPlayed(const CPath& path) override { (void)path; }

    const CGalleryEntries& GetEntries() const { return m_entries; }
    int32_t GetModeIndex() const;
    int32_t GetGroupIndex() const;
    // The current page of a kind's collection (for Graphics: of the group).
    int32_t GetCurrentPage(int32_t kind) const;
    bool IsContinuousPlay() const { return m_continuous; }
    int32_t GetPlayingMusic() const { return m_playingMusic; }
    int32_t GetShownPicture() const { return m_shownPicture; }
    int32_t GetEdgeSteps() const { return m_edgeSteps; }
    bool IsMusicPlaying();

    // The gallery that runs now (the built-ins answer for it), or null.
    static CGalleryScene* GetRunning();

protected:
    const CModuleMap* GetSceneModule() const override;
    void EnterMode(int32_t mode) override;

private:
    struct CPagePair {
        int32_t* current;
        int32_t count;
    };
    CShareScreenValues& Screens();
    CPagePair PagesOf(int32_t kind);
    void BuildEntries();
    int32_t RunPageSize(const char* function);
    void RepairPosition();
    void ChangeGalleryMode(int32_t index);
    void ShowPage(int32_t page);
    void UpdateNewMarks();
    std::set<int32_t>* LookedAt(int32_t kind);
    void MarkLookedAt(int32_t kind, int32_t index);
    bool IsSeen(int32_t kind, int32_t index);
    void SelectGroup(const std::string& name);
    void HandleBrowseEvent(const CCommand& order);
    void PageStep(int32_t direction, bool wheel);
    void ModeStep(int32_t target, bool wheel);
    void ModeStepByWheel(int32_t direction);
    void OpenGraphics(int32_t index);
    void SelectScene(int32_t index);
    void SelectTrophy(int32_t index);
    void StartReplay();
    void Leave();
    void Send(const std::string& path, const char* command);
    void Push(const std::string& path);
    int32_t HandleDialogInput(UINT message, WPARAM wParam, LPARAM lParam);
    CCommand ReplayCommand(const char* name, const char* colorName, uint32_t color) const;

    // The music player.
    CScriptSound* Track();
    void PlayMusic(int32_t index, bool mark);
    void PlayOrPause();
    void Seek();
    // The music bar, enabled and shown in the music collection, when it is
    // under the pointer (`pointer`) or holds the keys' light; else null.
    CDecorSlider* MusicBarAt(bool pointer);
    // Moves the bar by `steps` of its page (positive: the way the wheel
    // turned up moves it) and plays on from there.
    void SeekBySteps(CDecorSlider& bar, int32_t steps);
    void ToggleContinuous();
    void StepMusic(int32_t direction);
    void MarkPanelPlaying(int32_t index);
    void SetUpSlider();
    void ShowTime();

    CGalleryEntries m_entries;
    CPath m_entryBgm;
    int32_t m_entryBgmIndex = -1;
    int32_t m_shownPicture = -1;
    int32_t m_selectedScene = -1;
    int32_t m_playingMusic = -1;
    int32_t m_selectedTrophy = -1;
    bool m_continuous = false;
    int32_t m_edgeSteps = 0;
};

// The share file's remembered gallery position made sound for the collections
// as they are now: a mode outside 0–3 and a group outside the groups become
// 0, a page outside 1..count becomes 1; `groupPages` has the group count.
void RepairGalleryPosition(CShareScreenValues& screens, const std::vector<int32_t>& groupPages,
                           const std::array<int32_t, 3>& otherPages);
// The track that previous (`direction` −1) or next (+1) plays after
// `playing`: the nearest unlocked one that way, wrapping round to the far
// end (the same track when it is the only one); −1 when none is unlocked or
// nothing plays.
int32_t NextUnlockedTrack(const std::vector<bool>& unlocked, int32_t playing, int32_t direction);
